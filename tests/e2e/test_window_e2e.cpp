// The real program on a private X server: what a user sees, clicks and types.
#include "support/ProgramSession.h"

#include <QDir>
#include <QImage>
#include <QtTest>

// Drives the program from outside with clicks, keys and typed or pasted text, and judges it by
// window geometry, screenshots, the clipboard and the settings file left after exit. A test fills
// x with its own session, either through startPirum() or by hand when the environment has to
// change first, and cleanup() drops it again. Boxes and label buttons are addressed by row number,
// so clickBox(…, 3) and clickLabel(…, 3) belong together. The clipboard and the window change some
// time after a key is sent, which is why most checks poll instead of comparing once.
class WindowE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<ProgramSession> x;

    void startPirum(ProgramSession::Options options = {}) {
        x = std::make_unique<ProgramSession>(options);
        QVERIFY2(x->startPirum(), x->problem());
    }

private slots:
    // Qt Test calls this after each test function and each data row, also when a failed check has
    // left the test early, so the session is destroyed either way.
    void cleanup() { x.reset(); }

    void windowShowsWithJapaneseCaptions() {
        startPirum();
        const QRect g = x->geometry(x->window);
        QCOMPARE(g.size(), QSize(393, 338));
        QCOMPARE(g.topLeft(), QPoint(198, 109));
        // The pixel count below cannot tell one font's glyphs from another's, so the Japanese font
        // is checked for by name.
        QVERIFY(x->run("fc-list", {}).contains("IPAPGothic"));
        const QString shot = QDir(x->home()).filePath(QStringLiteral("window.png"));
        QVERIFY(x->screenshot(shot, x->window));
        const QImage image(shot);
        // The shot holds the window alone, so the pixel positions below count from the window's
        // own corner.
        QCOMPARE(image.size(), QSize(393, 338));
        // The aqua list panel and dark glyph pixels on the first label button.
        QCOMPARE(image.pixelColor(380, 330), QColor(0, 255, 255));
        // Looks at x 4 to 52 and y 4 to 20, 49 × 17 = 833 pixels, and adds 1 for each with a
        // lightness under 100 of 255. More than 20 of them count as a drawn caption.
        int dark = 0;
        for (int yy = 4; yy < 21; ++yy)
            for (int xx = 4; xx < 53; ++xx)
                dark += image.pixelColor(xx, yy).lightness() < 100;
        QVERIFY2(dark > 20, "the caption of the first label button did not render");
        qInfo("screenshot: %s", qPrintable(shot));
    }

    void typeRegisterAndCopy() {
        startPirum();
        x->clickBox(x->window, 3);
        x->type(x->window, QStringLiteral("123-4567"));
        x->key(x->window, QStringLiteral("Return"));
        x->clickBox(x->window, 3);
        // Emptied first, or "other" would be added to text still in the box.
        x->key(x->window, QStringLiteral("ctrl+a BackSpace"));
        x->type(x->window, QStringLiteral("other"));
        x->clickLabel(x->window, 3);
        QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), QStringLiteral("other"), 5000);
        // The registered value is in the list: Down picks it into the box.
        x->clickBox(x->window, 3);
        // The box is empty before Down and the clipboard still holds "other", so 123-4567 can only
        // come from the list.
        x->key(x->window, QStringLiteral("ctrl+a BackSpace Down"));
        x->clickLabel(x->window, 3);
        QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), QStringLiteral("123-4567"), 5000);
    }

    void valuesArriveOnOneLineWhole() {
        const QByteArray longValue = QByteArray("0123456789").repeated(4000); // 40 000 characters
        // List items are numbered from 0: a count of 1 goes with the single entry Etc.0.
        startPirum({.windowManager = true,
                    .settings = "[Etc]\r\nEtc.Count=1\r\nEtc.0=" + longValue + "\r\n"});
        // Loaded from the file: copied whole.
        x->clickLabel(x->window, 13);
        QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), QString::fromLatin1(longValue), 5000);
        // An address copied from a web page on two lines is pasted as one.
        x->clickBox(x->window, 4);
        x->type(x->window, QStringLiteral("見本県\r\n見本市"));
        x->key(x->window, QStringLiteral("Return"));
        x->clickLabel(x->window, 4);
        QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), QStringLiteral("見本県 見本市"), 5000);
        // A long value pasted is registered and copied whole.
        const QString pasted = QString::fromLatin1(longValue) + QStringLiteral("end");
        x->clickBox(x->window, 12);
        x->setClipboard(pasted);
        x->key(x->window, QStringLiteral("ctrl+v Return"));
        x->clickLabel(x->window, 12);
        QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), pasted, 5000);
        // And kept whole.
        x->key(x->window, QStringLiteral("alt+F4"));
        // The settings are read only after the process has ended, so what it writes while closing
        // is in the file.
        QVERIFY(x->pirum->waitForFinished(10000));
        const QByteArray saved = x->settings();
        // The file holds Japanese text in its own encoding, hence sjis(). The closing line break
        // belongs to the match: a value cut short or running on would not be found.
        QVERIFY(saved.contains("Address.0=" + sjis("見本県 見本市") + "\r\n"));
        QVERIFY(saved.contains("URL.0=" + pasted.toLatin1() + "\r\n"));
        QVERIFY(saved.contains("Etc.0=" + longValue + "\r\n"));
    }

    void japaneseTextIsPastedAndCopied() {
        startPirum();
        x->clickBox(x->window, 0);
        x->type(x->window, QStringLiteral("見本太郎")); // pasted
        // Pasting the name left it on the clipboard. Without this other text the comparison below
        // would pass even if the label button copied nothing.
        x->setClipboard(QStringLiteral("something else"));
        x->clickLabel(x->window, 0);
        QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), QStringLiteral("見本太郎"), 5000);
    }

    void rightClickMenuCopiesAndNarrows() {
        startPirum();
        x->clickBox(x->window, 4);
        x->type(x->window, QStringLiteral("address"));
        x->setClipboard(QStringLiteral("before"));
        // Button 3 is the right button in X11. The click is on row 0 while the text stands in row
        // 4, so the menu has to reach another row's value.
        x->clickLabel(x->window, 0, 3);
        QVERIFY(!x->waitForMenu({x->window}).isEmpty());
        QCOMPARE(x->clipboard(), QStringLiteral("before")); // the right click copied nothing
        x->key(QString(), QStringLiteral("i a"));           // 個人情報(&I) → 住所(&A)
        QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), QStringLiteral("address"), 5000);

        // Ctrl+B with the focus on a label button narrows, Ctrl+L widens.
        x->clickLabel(x->window, 1);
        x->key(x->window, QStringLiteral("ctrl+b"));
        QVERIFY(XSession::waitFor([&] { return x->geometry(x->window).width() == 57; }));
        x->key(x->window, QStringLiteral("ctrl+l"));
        QVERIFY(XSession::waitFor([&] { return x->geometry(x->window).width() == 393; }));
    }

    void buttonsOnlyShowsTheLabelColumnAlone() {
        // On a real window manager, whose frame is outside the client area.
        startPirum({.windowManager = true});
        // Counts the pixels in the list panel's colour. A failed screenshot gives -1, which meets
        // neither "== 0" nor "> 1000", so it never passes for a hidden or a visible panel.
        auto aquaPixels = [&] {
            const QString shot = QDir(x->home()).filePath(QStringLiteral("narrow.png"));
            if (!x->screenshot(shot, x->window)) return -1;
            const QImage image(shot);
            int n = 0;
            for (int yy = 0; yy < image.height(); ++yy)
                for (int xx = 0; xx < image.width(); ++xx)
                    n += image.pixelColor(xx, yy) == QColor(0, 255, 255);
            return n;
        };
        QCOMPARE(x->geometry(x->window).width(), 393);
        // The panel is seen before narrowing, so the later count of 0 means that it went away.
        QVERIFY(aquaPixels() > 1000);
        x->clickLabel(x->window, 1);
        x->key(x->window, QStringLiteral("ctrl+b"));
        QVERIFY(XSession::waitFor([&] { return x->geometry(x->window).width() == 57; }));
        // Polled apart from the width, because the window can have its new size before its content
        // is painted again.
        QVERIFY(XSession::waitFor([&] { return aquaPixels() == 0; }));
        x->key(x->window, QStringLiteral("ctrl+l"));
        QVERIFY(XSession::waitFor([&] { return x->geometry(x->window).width() == 393; }));
        QVERIFY(XSession::waitFor([&] { return aquaPixels() > 1000; }));
    }

    void keysOnAFocusedLabelButton() {
        startPirum();
        x->clickBox(x->window, 6);
        x->type(x->window, QStringLiteral("03-1234-5678"));
        x->clickLabel(x->window, 6); // the button takes the focus
        QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), QStringLiteral("03-1234-5678"), 5000);
        for (const QString& key : {QStringLiteral("Return"), QStringLiteral("KP_Enter")}) {
            // Put back in each round. Otherwise the number copied by the click, or by the key
            // before, would satisfy the comparison.
            x->setClipboard(QStringLiteral("before"));
            x->key(x->window, key);
            QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), QStringLiteral("03-1234-5678"), 5000);
        }
        for (const QString& key : {QStringLiteral("Menu"), QStringLiteral("shift+F10")}) {
            QVERIFY(!x->keyboardGrabbed());
            x->key(x->window, key);
            QVERIFY2(!x->waitForMenu({x->window}).isEmpty(), qPrintable(key));
            x->key(QString(), QStringLiteral("Escape"));
            // The menu must be gone before the next key is tried, or that key would go to the old
            // menu.
            QVERIFY(x->waitForMenuClosed());
        }
    }

    void registrationShowsAndCopiesWhatIsKept() {
        startPirum();
        x->clickBox(x->window, 9);
        // The wave dash (U+301C) and the minus sign (U+2212) go in. The full-width tilde (U+FF5E)
        // and hyphen-minus (U+FF0D), which Windows-932 uses in their place, are expected back.
        x->type(x->window, QStringLiteral("1〜3−5")); // pasted
        x->key(x->window, QStringLiteral("Return"));
        x->setClipboard(QStringLiteral("before"));
        x->clickLabel(x->window, 9);
        QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), QStringLiteral("1～3－5"), 5000);
    }

    // The window with its title bar: the frame's offsets come from xwininfo.
    QRect withFrame(const QString& w) const {
        const QString out = x->run("xwininfo", {"-id", w});
        // Takes the rest of the line after the name as a number: "Relative upper-left Y:  20"
        // gives 20.
        auto field = [&](const QString& name) {
            return out.mid(out.indexOf(name) + name.size()).section(u'\n', 0, 0).trimmed().toInt();
        };
        const QRect client = x->geometry(w);
        // Only the left and top edges move out by the offsets: a client top at 100 with an offset
        // of 20 gives 80. The right and bottom edges stay those of the client area.
        return client.adjusted(-field("Relative upper-left X:"), -field("Relative upper-left Y:"),
                               0, 0);
    }

    // A place stored for a monitor that is gone: the window comes up whole on
    // the 1280x800 screen there is, and the stored place is kept for the day
    // the monitor is back.
    void storedPlaceOffTheScreenComesUpWhole_data() {
        // The column names must match the QFETCH variables in the test of the same name.
        QTest::addColumn<QByteArray>("left");
        QTest::addColumn<QByteArray>("top");
        QTest::newRow("right of the screen") << QByteArray("1700") << QByteArray("109");
        QTest::newRow("above and left") << QByteArray("-500") << QByteArray("-300");
        // Only partly off the screen: 700 + 338 = 1038 is past the bottom at 800. In the rows
        // above no part of the window would show, as 1700 is past 1280 and -500 + 393 is still
        // negative.
        QTest::newRow("across the bottom") << QByteArray("198") << QByteArray("700");
    }
    void storedPlaceOffTheScreenComesUpWhole() {
        QFETCH(QByteArray, left);
        QFETCH(QByteArray, top);
        const QByteArray stored = "Position.X=" + left + "\r\nPosition.Y=" + top + "\r\n";
        startPirum({.windowManager = true, .settings = "[Form]\r\n" + stored});
        const QRect screen(0, 0, 1280, 800);
        QVERIFY2(XSession::waitFor([&] { return screen.contains(withFrame(x->window)); }),
                 qPrintable(QStringLiteral("the window is at %1,%2")
                                .arg(withFrame(x->window).x())
                                .arg(withFrame(x->window).y())));
        x->key(x->window, "alt+F4");
        QVERIFY(x->pirum->waitForFinished(10000));
        const QByteArray saved = x->settings();
        // The same two lines must stand in the file unchanged, so the corrected place on the
        // screen must not have been written over them.
        QVERIFY2(saved.contains(stored), saved.constData());
    }

    // Twice the scale on a 1280x800 screen: the window fits, every row shows.
    void doubleScaleFitsTheScreen() {
        x = std::make_unique<ProgramSession>(ProgramSession::Options{.windowManager = true});
        // The scale has to be in the environment when the program starts, so the session is built
        // here without the startPirum() helper.
        QProcessEnvironment env = x->env();
        env.insert("QT_SCALE_FACTOR", "2");
        QVERIFY2(x->startPirum(env), x->problem());
        // Waits for the scaled window, at least 676 pixels high. On a screen of 800 that leaves at
        // most 124 for the frame.
        QVERIFY(XSession::waitFor([&] { return x->geometry(x->window).height() >= 2 * 338; }));
        const QRect screen(0, 0, 1280, 800);
        QVERIFY2(
            XSession::waitFor([&] { return screen.contains(withFrame(x->window)); }),
            qPrintable(
                QStringLiteral("the window's bottom is at %1").arg(withFrame(x->window).bottom())));
    }

    void siteLinkReachesTheUrlOpener() {
        // A stand-in for the desktop's URL opener records what it is asked.
        QTemporaryDir bin;
        const QString log = bin.filePath("opened.txt");
        QFile stub(bin.filePath("xdg-open"));
        QVERIFY(stub.open(QIODevice::WriteOnly));
        stub.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(log).toUtf8());
        // QFile buffers what is written; closing puts the whole script on disk before the program
        // can call it.
        stub.close();
        // Without the execute bit a search through PATH would pass the script over.
        stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        x = std::make_unique<ProgramSession>();
        QProcessEnvironment env = x->env();
        // The folder goes in front, so this xdg-open is found before one installed on the system.
        env.insert("PATH", bin.path() + u':' + env.value("PATH"));
        QVERIFY2(x->startPirum(env), x->problem());
        x->clickLabel(x->window, 5, 3);
        QVERIFY(!x->waitForMenu({x->window}).isEmpty());
        x->key(QString(), QStringLiteral("p b")); // 懸賞サイト集(&P) → Chance It!(&B)
        // The shell creates the file before it writes the line: wait for the line.
        QFile f(log);
        QVERIFY(XSession::waitFor([&] { return QFileInfo(log).size() > 0; }));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // trimmed() takes off the line end that echo adds. The script appends a line per call, so
        // a second call seen by now would fail the comparison too.
        QCOMPARE(f.readAll().trimmed(), QByteArray("https://www.chance.com/"));
    }
};

// Makes a QCoreApplication: the test process opens no display of its own, and QImage works without
// one.
QTEST_GUILESS_MAIN(WindowE2E)
#include "test_window_e2e.moc"
