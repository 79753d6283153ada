// The real program on a private X server: copying a row in another form
// through the 形式を選んでコピー submenu, chosen by its access keys, and what
// the submenu shows of each item's copy.
#include "support/ProgramSession.h"
#include "support/RootWatch.h"

#include <QDir>
#include <QImage>
#include <QtTest>

class CopyFormatsE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<ProgramSession> x;

    // Opens the submenu on row `row`'s label; its window, or empty.
    QString openSubmenu(int row) {
        const QStringList before = x->programWindows();
        x->clickLabel(x->window, row, 3);
        const QString menu = x->waitForMenu(before);
        if (menu.isEmpty()) return {};
        x->key(QString(), QStringLiteral("f"));
        return x->waitForMenu(before + QStringList{menu});
    }
    // The window's pixels as X shows them.
    QImage image(const QString& shown) {
        const QString path = QDir(x->home()).filePath(shown + QStringLiteral(".png"));
        return x->screenshot(path, shown) ? QImage(path) : QImage();
    }

private slots:
    void init() {
        x = std::make_unique<ProgramSession>();
        QVERIFY2(x->startPirum(), x->problem());
    }
    void cleanup() { x.reset(); }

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
            {10, "0985123456", "f 1", "0985"},
            {4, "東京都港区芝公園4-2-8 東京タワー", "f l", "東京タワー"},
            {12, "H.12.4.1", "f 8", "20000401"},
            {13, "０３ー１２３４ー５６７８", "f b", "0312345678"},
        };
        for (const auto& c : cases) {
            x->clickBox(x->window, c.row);
            x->type(x->window, QString::fromUtf8(c.text));
            x->setClipboard(QStringLiteral("before"));
            x->clickLabel(x->window, c.row, 3);
            QVERIFY(!x->waitForMenu({x->window}).isEmpty());
            x->key(QString(), QString::fromLatin1(c.keys));
            QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), QString::fromUtf8(c.expected), 5000);
        }
    }

    // Each item shows what it would copy beside its caption, cut when long:
    // the submenu widens with the text up to a limit, and the same cut text
    // looks the same; the copy itself is whole.
    void itemsShowWhatTheyWouldCopy() {
        const struct {
            int row;
            QString text;
        } rows[] = {
            {9, QStringLiteral("ア")},
            {10, QString(60, u'ア')},
            {13, QString(120, u'ア')},
            {11, QString(60, u'イ')},
        };
        QList<QRect> sizes;
        QList<QImage> images;
        for (const auto& r : rows) {
            x->clickBox(x->window, r.row);
            x->type(x->window, r.text);
            const QString submenu = openSubmenu(r.row);
            QVERIFY2(!submenu.isEmpty(), "the submenu did not open");
            sizes << x->geometry(submenu);
            images << image(submenu);
            QVERIFY(!images.back().isNull());
            x->setClipboard(QStringLiteral("before"));
            x->key(QString(), QStringLiteral("r")); // ひらがな
            QString hiragana = r.text;
            hiragana.replace(u'ア', u'あ').replace(u'イ', u'い');
            QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), hiragana, 5000);
        }
        QVERIFY2(sizes[1].width() > sizes[0].width(), "no preview of the row's text");
        QCOMPARE(sizes[2].size(), sizes[1].size());
        QVERIFY2(images[2] == images[1], "a longer text shows more than the cut");
        QVERIFY2(images[3] != images[1], "the preview does not show the text");
    }

    void copyShowsATooltipThatGoesAway() {
        x->clickBox(x->window, 0);
        x->type(x->window, QStringLiteral("yamada"));
        x->setClipboard(QStringLiteral("before"));
        // The sign stays a second: it is seen however long the checks take.
        RootWatch watch(x->display());
        x->clickLabel(x->window, 0);
        QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), QStringLiteral("yamada"), 5000);
        watch.poll();
        QVERIFY2(watch.lowPopupsShownBy(x->window.toUInt(), 40) > 0, "no sign of the copy");
        QVERIFY2(XSession::waitFor([&] { return !x->showsNote(); }), "the sign stays");
    }
};

QTEST_GUILESS_MAIN(CopyFormatsE2E)
#include "test_copyformats_e2e.moc"
