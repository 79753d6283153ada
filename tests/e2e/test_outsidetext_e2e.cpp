// Text that comes from outside, in the real program: control characters
// pasted into a row or left in the file by hand, and a name from a
// hand-edited file far longer than a name may be.
#include "support/ProgramSession.h"

#include <QtTest>

namespace {
// A new window titled "Pirum" (a box of the program's), once it shows.
QString newBox(const ProgramSession& x, const QStringList& before) {
    QString box;
    XSession::waitFor([&] {
        for (const QString& shown : x.windows("Pirum"))
            if (!before.contains(shown)) box = shown;
        return !box.isEmpty();
    });
    return box;
}
} // namespace

class OutsideTextE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<ProgramSession> x;

    void session(const QByteArray& settings = {}) {
        x = std::make_unique<ProgramSession>(
            ProgramSession::Options{.windowManager = true, .settings = settings});
        QVERIFY2(x->ok(), x->problem());
    }

private slots:
    void cleanup() { x.reset(); }

    // A value with a NUL pasted (xclip puts it on the clipboard as it is)
    // is refused when Enter registers it: said in a box, nothing kept.
    void pastedNulIsRefused() {
        session();
        QVERIFY2(x->startPirum(), x->problem());
        const QString value = QString::fromUtf16(u"ab\0cd", 5);
        x->clickBox(x->window, 13);
        x->setClipboard(value);
        const QStringList before = x->windows("Pirum");
        x->key(x->window, "ctrl+v Return");
        const QString box = newBox(*x, before);
        QVERIFY(!box.isEmpty());
        x->key(box, "Return");
        QVERIFY(XSession::waitFor([&] { return !x->windows("Pirum").contains(box); }));
        // The row still shows it whole, for the user to mend.
        QCOMPARE(x->copyRow(x->window, 13), value);
        x->key(x->window, "alt+F4");
        QVERIFY(x->pirum->waitForFinished(10000));
        const QByteArray saved = x->settings();
        QVERIFY2(saved.contains("[Etc]\r\nEtc.Count=0\r\n"), saved.constData());
        QVERIFY(!saved.contains("Etc.0"));
        QVERIFY(!saved.contains('\0'));
    }

    // A file with a NUL and an escape in its values, written by hand: they
    // load and copy whole, and a save of another row keeps their bytes.
    void controlBytesInTheFileAreKept() {
        const char bytes[] = "[Etc]\r\nEtc.Count=1\r\nEtc.0=ab\0cd\r\n"
                             "[URL]\r\nURL.Count=1\r\nURL.0=\x1b[1mx\r\n";
        const QByteArray file(bytes, sizeof bytes - 1);
        session(file);
        QVERIFY2(x->startPirum(), x->problem());
        QCOMPARE(x->copyRow(x->window, 13), QString::fromUtf16(u"ab\0cd", 5));
        QCOMPARE(x->copyRow(x->window, 12), QString::fromUtf16(u"\u001b[1mx"));
        x->enterRow(x->window, 6, QStringLiteral("03-1234-5678"));
        x->key(x->window, "alt+F4");
        QVERIFY(x->pirum->waitForFinished(10000));
        const QByteArray saved = x->settings();
        QVERIFY2(saved.startsWith(file), saved.toPercentEncoding().constData());
        QVERIFY(saved.contains("Phone.0=03-1234-5678\r\n"));
    }

    // A name of 10 000 bytes, and its user's rows lost: the box that says
    // so at start shows the name cut and fits the screen, its OK in reach.
    void warningForAHugeNameFitsTheScreen() {
        session(sjis("[Users]\r\nCount=2\r\nCurrent=1\r\nName1=本人\r\nName2=") +
                sjis("あ").repeated(5000) + "\r\n");
        const QStringList before = x->windows("Pirum");
        x->pirum = x->startProgram(x->program());
        const QString box = newBox(*x, before);
        QVERIFY(!box.isEmpty());
        const QStringList size = x->run("xdotool", {"getdisplaygeometry"}).trimmed().split(u' ');
        QCOMPARE(size.size(), 2);
        const QRect screen(0, 0, size[0].toInt(), size[1].toInt());
        const QRect shown = x->geometry(box);
        QVERIFY2(screen.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                                        .arg(shown.x())
                                                        .arg(shown.y())
                                                        .arg(shown.width())
                                                        .arg(shown.height())
                                                        .arg(screen.width())
                                                        .arg(screen.height())));
        x->key(box, "Return");
        x->window = XSession::waitFor([&] { return !x->windows("Pirum").contains(box); })
                        ? x->waitForWindow("Pirum")
                        : QString();
        QVERIFY(!x->window.isEmpty());
        x->key(x->window, "alt+F4");
        QVERIFY(x->pirum->waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(OutsideTextE2E)
#include "test_outsidetext_e2e.moc"
