// The entry log's file: what a spreadsheet and Python's csv module read
// from it, what a spreadsheet writes back, and the save's all-or-nothing,
// owner-only rules.
#include "Unit1/EntryLog.h"

#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

// The literals in this file are UTF-8 and are decoded as such whatever the locale.
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// Fields in order: time, user, site, address, deadline, result. The sites are the hard cases for
// CSV: a comma, then quotes with a line end, then a leading equals sign. Tests pick entries by
// index, so keep the order. Each call builds a new list, which a test may edit as its own
// expectation.
QList<Entry> sample() {
    return {
        {u8("2027-01-04 16:20"), u8("本人"), u8("新春プレゼント, 第2弾"),
         u8("http://127.0.0.1:8000/single.html"), u8("2027-01-31"), u8("")},
        {u8("2027-01-05 09:03"), u8("花子"), u8("「春」の\"お楽しみ\"抽選会\n受付中"),
         u8("https://example.jp/cp/spring"), u8(""), u8("当選")},
        {u8("2027-01-06 21:45"), u8("本人"), u8("=HYPERLINK(\"http://x\")"),
         u8("https://example.jp/a"), u8("2027-02-28"), u8("落選")},
    };
}

} // namespace

// Each test that touches the disk works in its own temporary directory, so the tests share no
// state and can run alone or in any order.
class EntryLogTest : public QObject {
    Q_OBJECT
private slots:
    void writtenAsASpreadsheetOpensIt() {
        // Written by hand after RFC 4180: the mark, CR LF, quotes doubled,
        // a field with a comma, quote or line end in quotes; a cell that a
        // spreadsheet would run as a formula starts with an apostrophe.
        const QByteArray expected =
            QByteArrayLiteral("\xEF\xBB\xBF") +
            u8("日時,使う人,サイト,URL,締切,結果\r\n"
               "2027-01-04 16:20,本人,\"新春プレゼント, 第2弾\","
               "http://127.0.0.1:8000/single.html,2027-01-31,\r\n"
               "2027-01-05 09:03,花子,\"「春」の\"\"お楽しみ\"\"抽選会\n受付中\","
               "https://example.jp/cp/spring,,当選\r\n"
               "2027-01-06 21:45,本人,\"'=HYPERLINK(\"\"http://x\"\")\","
               "https://example.jp/a,2027-02-28,落選\r\n")
                .toUtf8();
        QCOMPARE(EntryLog::ToCsv(sample()), expected);
        // The way back undoes the quoting and the apostrophe: '=HYPERLINK in the file is
        // =HYPERLINK in the entry again.
        QCOMPARE(EntryLog::FromCsv(expected), sample());
    }

    void pythonReadsWhatWasWritten() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.csv"));
        writeFile(path, EntryLog::ToCsv(sample()));
        // utf-8-sig drops the mark, which would otherwise stick to the first column name, and
        // newline='' leaves line ends to the csv module. json.dumps writes non-ASCII text as
        // escapes, so the output does not depend on Python's locale.
        const ToolResult r = runTool(
            QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import csv,json,sys\n"
                            "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                            "    print(json.dumps(list(csv.reader(f))))"),
             path});
        QCOMPARE(r.code, 0);
        const QJsonArray rows = QJsonDocument::fromJson(r.output.toUtf8()).array();
        // The header and three entries. The line end inside the second entry's quoted site must
        // not make a fifth row. Row n is sample()[n - 1].
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0].toArray().toVariantList(),
                 QVariantList(
                     {u8("日時"), u8("使う人"), u8("サイト"), u8("URL"), u8("締切"), u8("結果")}));
        QCOMPARE(rows[2].toArray()[2].toString(), sample()[1].site);
        QCOMPARE(rows[1].toArray()[2].toString(), sample()[0].site);
        QCOMPARE(rows[3].toArray()[5].toString(), u8("落選"));
    }

    // Every row is another writing of the same single entry, so one expectation serves them all.
    void savedBackByASpreadsheet_data() {
        QTest::addColumn<QByteArray>("bytes");
        // Windows-932 without the mark, LF, dates and times as a
        // spreadsheet writes them back, the columns moved, a blank line.
        QTest::newRow("Windows-932, its own dates") << sjis(
            "日時,使う人,サイト,URL,締切,結果\n"
            "2027/1/4 "
            "16:20,本人,新春プレゼント,http://127.0.0.1:8000/single.html,2027/1/31,当選\n\n");
        QTest::newRow("UTF-8 without the mark, columns moved")
            << u8("結果,締切,日時,サイト,使う人,URL\r\n"
                  "当選,2027-01-31,2027-01-04 "
                  "16:20,新春プレゼント,本人,http://127.0.0.1:8000/single.html")
                   .toUtf8();
        // The seconds are dropped: 16:20:41 reads as 16:20.
        QTest::newRow("with seconds, the last line without its end")
            << (QByteArrayLiteral("\xEF\xBB\xBF") +
                u8("日時,使う人,サイト,URL,締切,結果\r\n"
                   "2027/01/04 16:20:41,本人,\"新春プレゼント\",http://127.0.0.1:8000/single.html,"
                   "2027/01/31,当選")
                    .toUtf8());
    }
    void savedBackByASpreadsheet() {
        QFETCH(QByteArray, bytes);
        const QList<Entry> expected = {{u8("2027-01-04 16:20"), u8("本人"), u8("新春プレゼント"),
                                        u8("http://127.0.0.1:8000/single.html"), u8("2027-01-31"),
                                        u8("当選")}};
        QCOMPARE(EntryLog::FromCsv(bytes), expected);
    }

    void addressWithoutQueryOrFragment() {
        // User name, password, query and fragment go; the port and the path stay.
        QCOMPARE(
            EntryLog::Address(u8("https://user:pw@example.jp:8443/cp/a.html?ref=mail&id=7#form")),
            u8("https://example.jp:8443/cp/a.html"));
    }

    void savedOwnerOnlyAndReadAgain() {
        QTemporaryDir dir;
        const QByteArray path =
            QFile::encodeName(dir.filePath(QString::fromLatin1(EntryLog::FileName)));
        {
            // This log is gone before the second one opens the path, so what that one returns can
            // only have come from the file.
            EntryLog log(path);
            QVERIFY(log.Entries().isEmpty());
            for (const Entry& e : sample())
                log.Add(e);
            log.SetResult(0, u8("落選"));
            // Removes the second entry; the first, with its new result, and the third remain.
            log.Remove(1);
            QCOMPARE(log.Save(), 0);
        }
        // The mask strips the file type and keeps the set-id and sticky bits, so the mode must be
        // exactly 0600.
        QCOMPARE(lstatOf(QFile::decodeName(path)).st_mode & 07777, mode_t(0600));
        QList<Entry> expected = sample();
        expected[0].result = u8("落選");
        expected.removeAt(1);
        EntryLog again(path);
        QCOMPARE(again.Entries(), expected);
    }

    void savedWithinTheDelay() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.csv"));
        EntryLog log(QFile::encodeName(path));
        log.Add(sample()[0]);
        // Add alone writes nothing. This has to be checked before the event loop runs, since the
        // delayed save may fire there.
        QVERIFY(!QFile::exists(path));
        // The macro runs the event loop while it waits, which lets the delayed save happen; 5000
        // ms is only the upper bound.
        QTRY_VERIFY_WITH_TIMEOUT(log.Saved(), 5000);
        QCOMPARE(EntryLog::FromCsv(readFile(path)), QList<Entry>{sample()[0]});
    }

    void anotherProgramsEditIsRead() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.csv"));
        EntryLog log(QFile::encodeName(path));
        log.Add(sample()[0]);
        QCOMPARE(log.Save(), 0);
        // A spreadsheet saves the file back with a result set.
        QList<Entry> edited = {sample()[0]};
        edited[0].result = u8("当選");
        QFile::remove(path);
        writeFile(path, sjis("日時,使う人,サイト,URL,締切,結果\r\n"
                             "2027/1/4 16:20,本人,\"新春プレゼント, 第2弾\","
                             "http://127.0.0.1:8000/single.html,2027/1/31,当選\r\n"));
        // The same object returns the edit without being told to reload. Its own entry was already
        // saved, so no unsaved change competes with the file.
        QCOMPARE(log.Entries(), edited);
    }

    void aFileThatCannotBeReadIsNeverWrittenOver() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.csv"));
        // Over the size limit (a sparse file): refused for root too, and a
        // file the program would never write itself.
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write("kept") == 4);
            // One byte past the limit; the four bytes written stay at the front as a marker to
            // look for afterwards.
            QVERIFY(f.resize(EntryLog::MaxFileSize + 1));
        }
        const struct stat before = lstatOf(path);
        EntryLog log(QFile::encodeName(path));
        log.Add(sample()[0]);
        QVERIFY(!log.ReadProblem().isEmpty());
        QVERIFY(log.Save() != 0);
        // The refused save leaves the new entry in memory.
        QCOMPARE(log.Entries(), QList<Entry>{sample()[0]});
        const struct stat after = lstatOf(path);
        // The same inode shows that no new file was moved over the path; the size and first bytes
        // show that it was not rewritten in place.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_size, before.st_size);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.read(4), QByteArray("kept"));
    }

    void aFailedSaveLosesNothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gone/log.csv"));
        EntryLog log(QFile::encodeName(path));
        QSignalSpy failed(&log, &EntryLog::SaveFailed);
        // Set before Add, so that the save Add schedules already uses the short delay.
        log.SetSaveDelay(10);
        log.Add(sample()[0]);
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(!log.Saved());
        // With the directory made, the cause of the failure is gone. The next save must write the
        // entry without its being added again.
        QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("gone"))));
        QCOMPARE(log.Save(), 0);
        QCOMPARE(EntryLog::FromCsv(readFile(path)), QList<Entry>{sample()[0]});
    }
};

// The delayed saves need an application object's event loop, but no display.
QTEST_GUILESS_MAIN(EntryLogTest)
#include "test_entrylog.moc"
