// The real program on a private X server: copying a row in another form
// through the 形式を選んでコピー submenu, chosen by its access keys.
#include "support/RootWatch.h"
#include "support/XSession.h"

#include <QtTest>

class CopyFormatsE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<XSession> x;
    std::unique_ptr<ProgramCopy> program;
    QString window;

private slots:
    void init() {
        x = std::make_unique<XSession>();
        QVERIFY2(x->ok(), "no X server");
        program = std::make_unique<ProgramCopy>(PIRUM_BINARY);
        x->startProgram(*program);
        window = x->waitForWindow(QStringLiteral("Pirum"));
        QVERIFY2(!window.isEmpty(), "the window did not appear");
    }
    void cleanup() {
        x.reset();
        program.reset();
    }

    void menuItemsCopyTheConvertedRow() {
        const struct {
            int row;
            const char* text;
            const char* keys;
            const char* expected;
        } cases[] = {
            {6, "03-1234-5678", "f 3", "5678"},
            {3, "100-0001", "f d", "1000001"},
            {1, "ヤマダ　タロウ", "f r", "やまだ　たろう"},
            {8, "2019/5/1", "f w", "令和元年5月1日"},
        };
        for (const auto& c : cases) {
            x->clickBox(window, c.row);
            x->type(window, QString::fromUtf8(c.text));
            x->setClipboard(QStringLiteral("before"));
            x->clickLabel(window, c.row, 3);
            QVERIFY(!x->waitForMenu({window}).isEmpty());
            x->key(QString(), QString::fromLatin1(c.keys));
            QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), QString::fromUtf8(c.expected), 5000);
        }
    }

    void copyShowsATooltipThatGoesAway() {
        x->clickBox(window, 0);
        x->type(window, QStringLiteral("yamada"));
        x->setClipboard(QStringLiteral("before"));
        // The sign stays a second: it is seen however long the checks take.
        RootWatch watch(x->display());
        x->clickLabel(window, 0);
        QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), QStringLiteral("yamada"), 5000);
        watch.poll();
        QVERIFY2(watch.lowPopupsShownBy(window.toUInt(), 40) > 0, "no sign of the copy");
        QVERIFY2(XSession::waitFor([&] { return !x->showsNote(); }), "the sign stays");
    }
};

QTEST_GUILESS_MAIN(CopyFormatsE2E)
#include "test_copyformats_e2e.moc"
