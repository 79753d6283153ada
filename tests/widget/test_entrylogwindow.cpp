// 応募記録 in the real window: what it shows of a log file written by hand,
// against Python's csv module's reading of the same file; its filters, the
// result set by keys, a delete after the question, the closing-soon count.
#include "SysCtrls/TIconTray.h"
#include "Unit1/EntryLog.h"
#include "Unit1/EntryLogWindow.h"
#include "support/WindowFixture.h"

#include <QComboBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

namespace {

// ISO date counted from the current day, so negative values lie in the past. The deadlines have to
// move with the clock because the days left and the closing-soon count depend on today.
QString day(int fromToday) {
    return QDate::currentDate().addDays(fromToday).toString(u"yyyy-MM-dd");
}

// Oldest first, as the program appends; deadlines around today.
QByteArray handWritten() {
    // The byte order mark marks the file as UTF-8; pythonRows drops it through utf-8-sig. Among
    // the rows, one site name is quoted because it holds a comma, and 毎日応募 has an empty deadline.
    return QByteArrayLiteral("\xEF\xBB\xBF") +
           QString::fromUtf8(
               "日時,使う人,サイト,URL,締切,結果\r\n"
               "2026-12-20 08:15,太郎,冬のプレゼント,https://a.example.jp/w,%1,落選\r\n"
               "2026-12-28 22:40,花子,\"年末, 大感謝祭\",https://b.example.jp/x,%2,\r\n"
               "2027-01-02 10:05,太郎,お年玉抽選会,https://c.example.jp/y,%3,\r\n"
               "2027-01-03 19:30,花子,毎日応募,https://d.example.jp/z,,\r\n"
               "2027-01-03 21:00,太郎,雑誌プレゼント,https://e.example.jp/m,%4,\r\n")
               .arg(day(-3), day(1), day(3), day(4))
               .toUtf8();
}

// The file as Python's csv module reads it, without its header.
QList<QStringList> pythonRows(const QString& path) {
    // With -c, the path after the script arrives as sys.argv[1]. newline='' leaves the line ends
    // to the csv module, and json.dumps escapes non-ASCII text, so the output doesn't depend on
    // the console's encoding.
    const ToolResult r =
        runTool(QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import csv,json,sys\n"
                                "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                "    print(json.dumps(list(csv.reader(f))[1:]))"),
                 path});
    // Output that isn't a JSON array leaves this list empty, so a failed Python run shows up as a
    // wrong row count.
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(r.output.toUtf8()).array())
        rows << row.toVariant().toStringList();
    return rows;
}

// Reads the cells as displayed, top row first. item() returns null for a cell that was never
// filled, so the table must hold an item in each column of each row.
QList<QStringList> tableRows(QTableWidget* t) {
    QList<QStringList> rows;
    for (int r = 0; r < t->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < t->columnCount(); ++c)
            cells << t->item(r, c)->text();
        rows << cells;
    }
    return rows;
}

} // namespace

// Each test gets a fresh main window and the same five-row log. init writes the log once the
// program's folder exists and before a test opens the log window. Tests then act on the table or
// on Entries() and check the outcome in the widgets or by reading the saved file through Python.
class EntryLogWindowTest : public QObject {
    Q_OBJECT
    WindowFixture w;
    QString path;

    // Goes through the main window's own click handler, then waits until the window is on screen.
    // Null means it was not made or not exposed in time, so callers verify the result first.
    EntryLogWindow* open() {
        w.form->EntryLog1Click();
        EntryLogWindow* window = w.form->EntryLogWindow1();
        if (window && !QTest::qWaitForWindowExposed(window)) return nullptr;
        return window;
    }
    // Needs a successful open() before it, since the window pointer is used without a check.
    QTableWidget* table() const {
        return w.form->EntryLogWindow1()->findChild<QTableWidget*>(QStringLiteral("EntryTable"));
    }

private slots:
    void init() {
        // A failure here makes QtTest skip the test function itself.
        QVERIFY(w.openWindow());
        path = w.folder->file(QString::fromLatin1(EntryLog::FileName));
        writeFile(path, handWritten());
    }
    void cleanup() { w.closeWindow(); }

    void showsWhatTheFileHolds() {
        EntryLogWindow* window = open();
        QVERIFY(window);
        QTableWidget* t = table();
        QStringList header;
        for (int c = 0; c < t->columnCount(); ++c)
            header << t->horizontalHeaderItem(c)->text();
        QCOMPARE(header, QString::fromUtf8("日時,使う人,サイト,締切,残り,結果").split(u','));
        // Python's rows, newest first; the table has no URL and adds the days left.
        QList<QStringList> expected;
        // Indexed by py.size() - i, so slot 0 is a filler: i = 4 (newest) takes slot 1, あと4日, and
        // i = 0 takes slot 5, 終了. Slot 2 is empty because 毎日応募 has no deadline.
        const QStringList left = {QString(),
                                  QString::fromUtf8("あと4日"),
                                  QString(),
                                  QString::fromUtf8("あと3日"),
                                  QString::fromUtf8("あと1日"),
                                  QString::fromUtf8("終了")};
        const QList<QStringList> py = pythonRows(path);
        // Checked before the loop: the indexes into left hold for five rows, and an empty reading
        // would otherwise be compared as if it were the file.
        QCOMPARE(py.size(), 5);
        for (qsizetype i = py.size() - 1; i >= 0; --i) {
            const QStringList& p = py[i];
            expected << QStringList{p[0], p[1], p[2], p[4], left[py.size() - i], p[5]};
        }
        QCOMPARE(tableRows(t), expected);
        // The URL has no column of its own; it is the tooltip of the site cell. Table row 0 is the
        // file's last row, py[4].
        QCOMPARE(t->item(0, EntryLogWindow::Site)->toolTip(), py[4][3]);
        // Today and the three days after it, not yet decided.
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("EntryNote"))->text(),
                 QString::fromUtf8("締切が近い応募: 2件"));
        QCOMPARE(window->font().family(), w.form->font().family());
    }

    void filters() {
        EntryLogWindow* window = open();
        QVERIFY(window);
        auto* person = window->findChild<QComboBox*>(QStringLiteral("EntryPerson"));
        // findText gives -1 for a name not in the list, which would clear the choice instead of
        // filtering.
        person->setCurrentIndex(person->findText(QString::fromUtf8("花子")));
        QStringList sites;
        for (const QStringList& r : tableRows(table()))
            sites << r[EntryLogWindow::Site];
        QCOMPARE(sites, QString::fromUtf8("毎日応募|年末, 大感謝祭").split(u'|'));
        // Entry 0 lifts the person filter, so the next check sees the radio button's effect alone:
        // 毎日応募 drops out for want of a deadline, 冬のプレゼント because it is past and decided.
        person->setCurrentIndex(0);
        window->findChild<QRadioButton*>(QStringLiteral("EntryOpen"))->click();
        sites.clear();
        for (const QStringList& r : tableRows(table()))
            sites << r[EntryLogWindow::Site];
        QCOMPARE(sites,
                 QString::fromUtf8("雑誌プレゼント|お年玉抽選会|年末, 大感謝祭").split(u'|'));
    }

    void resultByKeysIsSaved() {
        // Set before any edit, so that the delayed save comes well within the wait below.
        w.form->SetSaveDelay(QuickSaveMsecs);
        EntryLogWindow* window = open();
        QVERIFY(window);
        QTableWidget* t = table();
        t->setFocus();
        // Table row 1 is file row 3, as the table runs newest first: 4 - 1 = 3.
        t->setCurrentCell(1, 0); // 毎日応募
        QTest::keyClick(t, Qt::Key_W);
        QCOMPARE(t->item(1, EntryLogWindow::Result)->text(), QString::fromUtf8("当選"));
        t->setCurrentCell(0, 0); // 雑誌プレゼント
        QTest::keyClick(t, Qt::Key_L);
        // The save runs later than the key press; reading the file sooner could still find the old
        // results.
        QTRY_VERIFY(w.form->Entries().Saved());
        const QList<QStringList> py = pythonRows(path);
        QCOMPARE(py[3][5], QString::fromUtf8("当選"));
        QCOMPARE(py[4][5], QString::fromUtf8("落選"));
        // The row next to the changed ones keeps its empty result.
        QCOMPARE(py[2][5], QString());
    }

    void deleteAsksFirst() {
        w.form->SetSaveDelay(QuickSaveMsecs);
        EntryLogWindow* window = open();
        QVERIFY(window);
        QTableWidget* t = table();
        t->setFocus();
        t->setCurrentCell(2, 0); // お年玉抽選会
        // The answer is the index of the button the question gets: 1 cancels, 0 deletes. After the
        // cancel the current cell must still be row 2, since the second key press doesn't select
        // it again.
        w.folder->answers = {1}; // キャンセル
        QTest::keyClick(t, Qt::Key_Delete);
        QCOMPARE(t->rowCount(), 5);
        w.folder->answers = {0}; // 削除する
        QTest::keyClick(t, Qt::Key_Delete);
        QCOMPARE(t->rowCount(), 4);
        QTRY_VERIFY(w.form->Entries().Saved());
        QStringList sites;
        for (const QStringList& r : pythonRows(path))
            sites << r[2];
        QCOMPARE(
            sites,
            QString::fromUtf8("冬のプレゼント|年末, 大感謝祭|毎日応募|雑誌プレゼント").split(u'|'));
    }

    // Read a moment after the start: the tip counts the entries that close
    // within three days and are not decided, and the window's note says so.
    void trayTipCountsClosingSoon() {
        QTRY_COMPARE_WITH_TIMEOUT(w.form->Tray().Icon()->Hint(),
                                  "Pirum\n" + sjis("締切が近い応募: 2件"), 15000);
        QCOMPARE(shownNote(), QString::fromUtf8("締切が近い応募: 2件"));
        // Entries() counts in file order, oldest first, so 1 is the second line. Deciding it
        // leaves お年玉抽選会 alone in the count, and the tip follows without a wait.
        w.form->Entries().SetResult(1, QString::fromUtf8("落選")); // 年末, 大感謝祭
        QCOMPARE(w.form->Tray().Icon()->Hint(), "Pirum\n" + sjis("締切が近い応募: 1件"));

        // Once a day: the next start of the day counts, and says nothing.
        QTRY_VERIFY_WITH_TIMEOUT(shownNote().isEmpty(), 15000);
        // Closing writes the day of the note to the settings; the next start on the same folder
        // finds it there.
        w.form->close();
        QVERIFY(readFile(w.folder->file(QStringLiteral("Pirum.ini")))
                    .contains("Noted=" + QDate::currentDate().toString(u"yyyy-MM-dd").toLatin1()));
        QVERIFY(w.showWindow());
        QTRY_COMPARE_WITH_TIMEOUT(w.form->Tray().Icon()->Hint(),
                                  "Pirum\n" + sjis("締切が近い応募: 1件"), 15000);
        // Checked once the tip is in place, when the count has been done and a note would have
        // been shown.
        QCOMPARE(shownNote(), QString());
    }

    void sizeKept() {
        EntryLogWindow* window = open();
        QVERIFY(window);
        window->resize(720, 410);
        w.form->close();
        QVERIFY(w.showWindow());
        // Fetched again after the restart, so the size checked comes from what was kept and not
        // from the old window.
        window = open();
        QVERIFY(window);
        QCOMPARE(window->size(), QSize(720, 410));
    }
};

// The class with Q_OBJECT sits in a .cpp file, so the generated .moc has to be included after it.
QTEST_MAIN(EntryLogWindowTest)
#include "test_entrylogwindow.moc"
