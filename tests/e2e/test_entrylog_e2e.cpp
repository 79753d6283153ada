// The entry log in a real browser: Debian's chromium with our extension and
// host, the real program with two people, and two campaign pages written
// after real ones, served from this machine. Each fill with the extension's
// shortcut is a row of the log file, as Python's csv module reads it; the
// rows outlive the program, and the window sets a result that is saved.
#include "support/BrowserSession.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <sys/stat.h>

namespace {

// Written by hand, as the program would never write it.
QByteArray twoPeople(int current) {
    QByteArray second = "[User2]\r\nJPName.Count=1\r\nJPName.0=" + sjis("山田 花子") +
                        "\r\nE-mail.Count=1\r\nE-mail.0=hanako@example.jp\r\n";
    for (const char* list : {"KNName", "HRName", "Post", "Address", "Phone", "Sex", "Years",
                             "JobName", "Local", "JobAdd", "URL", "Etc"})
        second += QByteArray(list) + ".Count=0\r\n";
    return "[Name]\r\nJPName.Count=1\r\nJPName.0=" + sjis("山田 太郎") +
           "\r\n[E-mail]\r\nE-mail.Count=1\r\nE-mail.0=taro@example.jp\r\n" + second +
           "[Users]\r\nCount=2\r\nCurrent=" + QByteArray::number(current) +
           "\r\nName1=" + sjis("太郎") + "\r\nName2=" + sjis("花子") + "\r\n";
}

QString u8(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace

class EntryLogE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<BrowserSession> x;
    QString origin; // where the pages are served
    QDateTime started;

    QString logPath() const { return x->program().file(QStringLiteral("Pirum-entries.csv")); }

    // The log file as Python's csv module reads it, header first.
    QList<QStringList> rows() const {
        if (!QFile::exists(logPath())) return {};
        const ToolResult r = runTool(
            QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import csv,json,sys\n"
                            "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                            "    print(json.dumps(list(csv.reader(f))))"),
             logPath()});
        QList<QStringList> out;
        for (const QJsonValue& row : QJsonDocument::fromJson(r.output.toUtf8()).array())
            out << row.toVariant().toStringList();
        return out;
    }
    bool waitForRows(qsizetype count) const {
        return XSession::waitFor([&] { return rows().size() == count + 1; }, 20000);
    }

    // Opens `address` in the browser, then fills its form with the shortcut.
    // A shortcut pressed before the browser runs the extension's worker (a
    // loaded machine) goes nowhere: pressed again while no entry came.
    void fill(const QString& address, const QString& title) {
        open(address, title);
        const qsizetype before = rows().size();
        for (int attempt = 0; attempt < 4; ++attempt) {
            x->key(x->browserWindow(), "alt+shift+u");
            if (XSession::waitFor([&] { return rows().size() > before; }, 15000)) return;
        }
    }
    void open(const QString& address, const QString& title) {
        QVERIFY2(x->goTo(address, title), qPrintable(address));
    }

    void startPirum(int person, const QByteArray& more = {}) {
        QVERIFY2(x->startPirumWith(twoPeople(person) + more), x->problem());
    }

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable("chromium").isEmpty())
            QSKIP("chromium is not installed");
        x = std::make_unique<BrowserSession>();
        QVERIFY2(x->ready(), x->setUpProblem());
        origin = x->origin();
        startPirum(1);
        QVERIFY2(x->startBrowser("campaign-spring.html", u8("春のお楽しみ抽選会 - さくら電機")),
                 "the browser did not show the page");
    }
    void cleanupTestCase() {
        x->endPirum();
        x.reset();
    }

    // One row a fill: who, the page's title, its address without query or
    // fragment, and the day the page says its draw closes.
    void eachFillIsARow() {
        started = QDateTime::currentDateTime();
        fill(origin + "/campaign-newyear.html?utm_source=mail#form",
             u8("新春プレゼントキャンペーン｜ひまわり食品"));
        QVERIFY2(waitForRows(1), qPrintable(QString::fromUtf8(readFile(logPath()))));
        x->endPirum();
        startPirum(2);
        fill(origin + "/campaign-spring.html?ref=top", u8("春のお楽しみ抽選会 - さくら電機"));
        QVERIFY2(waitForRows(2), qPrintable(QString::fromUtf8(readFile(logPath()))));
        const QDateTime ended = QDateTime::currentDateTime();

        const QList<QStringList> r = rows();
        QCOMPARE(r[0], u8("日時,使う人,サイト,URL,締切,結果").split(u','));
        QCOMPARE(r[1].mid(1),
                 (QStringList{u8("太郎"), u8("新春プレゼントキャンペーン｜ひまわり食品"),
                              origin + "/campaign-newyear.html", u8("2027-01-31"), QString()}));
        QCOMPARE(r[2].mid(1),
                 (QStringList{u8("花子"), u8("春のお楽しみ抽選会 - さくら電機"),
                              origin + "/campaign-spring.html", u8("2027-02-28"), QString()}));
        for (int i : {1, 2}) {
            const QDateTime when = QDateTime::fromString(r[i][0], u"yyyy-MM-dd HH:mm");
            QVERIFY2(when.isValid(), qPrintable(r[i][0]));
            QVERIFY(when >= started.addSecs(-started.time().second() - 1) && when <= ended);
        }
        QCOMPARE(lstatOf(logPath()).st_mode & 07777, mode_t(0600));
        // As a spreadsheet opens it in Japanese.
        const QByteArray bytes = readFile(logPath());
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(bytes.count("\r\n"), 3);
    }

    // After a restart the window holds the rows; 当選 by its key is saved.
    void resultSetInTheWindow() {
        const QList<QStringList> before = rows();
        QCOMPARE(before.size(), 3);
        x->endPirum();
        startPirum(1);
        // The menu from a right click on a label, above the browser.
        x->run("xdotool", {"windowmove", "--sync", x->window, "940", "40"}, 5000);
        x->run("xdotool", {"windowactivate", "--sync", x->window}, 5000);
        x->clickLabel(x->window, 13, 3);
        if (x->waitForMenu({x->window}).isEmpty()) {
            x->screenshot(QDir::temp().filePath("entrylog-menu.png"));
            QFAIL("no menu");
        }
        x->key(QString(), "l");
        const QString window = x->waitForWindow(u8("応募記録 - Pirum"));
        QVERIFY(!window.isEmpty());
        QVERIFY(XSession::waitFor([&] { return x->activeWindow() == window; }));
        // The newest first, selected: the spring draw.
        x->key(window, "w");
        QVERIFY2(XSession::waitFor([&] { return rows().value(2).value(5) == u8("当選"); }, 20000),
                 qPrintable(QString::fromUtf8(readFile(logPath()))));
        QList<QStringList> after = rows();
        after[2][5].clear();
        QCOMPARE(after, before);
    }

    // Without the extension: a paste on a click into the browser is an entry
    // with the window's title, once for the page however many rows are
    // pasted, marked as such.
    void pasteOnClickOncePerPage() {
        const QList<QStringList> before = rows();
        QCOMPARE(before.size(), 3);
        x->endPirum();
        startPirum(1, "[Options]\r\nPasteOnClick=1\r\n");
        x->run("xdotool", {"windowmove", "--sync", x->window, "940", "40"}, 5000);
        const QString newYear = u8("新春プレゼントキャンペーン｜ひまわり食品");
        open(origin + "/campaign-newyear.html?paste", newYear);
        x->clickLabel(x->window, 0);
        QVERIFY2(waitForRows(3), qPrintable(QString::fromUtf8(readFile(logPath()))));
        x->clickLabel(x->window, 11); // E-mail, on the same page
        const QString spring = u8("春のお楽しみ抽選会 - さくら電機");
        open(origin + "/campaign-spring.html?paste", spring);
        x->clickLabel(x->window, 0);
        QVERIFY2(waitForRows(4), qPrintable(QString::fromUtf8(readFile(logPath()))));
        const QList<QStringList> r = rows();
        QCOMPARE(r.size(), 5);
        QCOMPARE(r.mid(0, 3), before);
        QCOMPARE(r[3].mid(1), (QStringList{u8("太郎"), newYear + " - Chromium",
                                           u8("（クリックで貼り付け）"), QString(), QString()}));
        QCOMPARE(r[4].mid(1), (QStringList{u8("太郎"), spring + " - Chromium",
                                           u8("（クリックで貼り付け）"), QString(), QString()}));
    }
};

QTEST_GUILESS_MAIN(EntryLogE2E)
#include "test_entrylog_e2e.moc"
