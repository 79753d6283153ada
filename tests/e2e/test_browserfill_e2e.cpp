// The whole form in one action, in a real browser: Debian's chromium with
// our extension loaded, our native-messaging host in its profile, the real
// program running with two people's rows, and entry forms written after
// real ones, served from this machine. Each form is filled with the
// extension's shortcut; the page mirrors every control's value and the note
// the fill leaves into its title; or from Pirum's menu (このページに入力),
// which asks the browser to fill the page it shows.
#include "support/BrowserSession.h"

#include <QtTest>

namespace {

// Written by hand, as the program would never write it: a blank after "="
// and the other people's sections before [Users]. The third writes her name
// and its reading without a space.
QByteArray twoPeople(int current) {
    return "[Name]\r\nJPName.Count= 1\r\nJPName.0=" + sjis("山田 太郎") +
           "\r\nKNName.Count=1\r\nKNName.0=" + sjis("ヤマダ タロウ") +
           "\r\nHRName.Count=1\r\nHRName.0=" + sjis("やまだ たろう") +
           "\r\n[Address]\r\nPost.Count=1\r\nPost.0=105-0011\r\nAddress.Count=1\r\nAddress.0=" +
           sjis("東京都港区芝公園4-2-8 東京タワー") +
           "\r\n[Phone]\r\nPhone.Count=1\r\nPhone.0=03-1234-5678\r\n" +
           "[Sex]\r\nSex.Count=1\r\nSex.0=" + sjis("男性") +
           "\r\n[Years]\r\nYears.Count=1\r\nYears.0=1985/1/2\r\n" +
           "[Job]\r\nJobName.Count=1\r\nJobName.0=" + sjis("会社員") +
           "\r\n[E-mail]\r\nE-mail.Count=1\r\nE-mail.0=taro@example.jp\r\n" +
           "[User2]\r\nJPName.Count=1\r\nJPName.0=" + sjis("山田 花子") +
           "\r\nKNName.Count=0\r\nHRName.Count=1\r\nHRName.0=" + sjis("やまだ はなこ") +
           "\r\nPost.Count=1\r\nPost.0=105-0011\r\nAddress.Count=1\r\nAddress.0=" +
           sjis("東京都港区芝公園4-2-8 東京タワー") +
           "\r\nPhone.Count=1\r\nPhone.0=090-9876-5432\r\n" + "Sex.Count=1\r\nSex.0=" + sjis("女") +
           "\r\nYears.Count=1\r\nYears.0=" + sjis("平成2年7月15日") +
           "\r\nJobName.Count=1\r\nJobName.0=" + sjis("主婦") +
           "\r\nE-mail.Count=1\r\nE-mail.0=hanako@example.jp\r\n" +
           "Local.Count=0\r\nJobAdd.Count=0\r\nURL.Count=0\r\nEtc.Count=0\r\n" +
           "[User3]\r\nJPName.Count=1\r\nJPName.0=" + sjis("佐々木希") +
           "\r\nKNName.Count=1\r\nKNName.0=" + sjis("ササキノゾミ") +
           "\r\nHRName.Count=0\r\nPost.Count=1\r\nPost.0=105-0011\r\nAddress.Count=1\r\n"
           "Address.0=" +
           sjis("東京都港区芝公園4-2-8 東京タワー") +
           "\r\nPhone.Count=1\r\nPhone.0=090-9876-5432\r\n" + "Sex.Count=1\r\nSex.0=" + sjis("女") +
           "\r\nYears.Count=1\r\nYears.0=" + sjis("昭和62年2月8日") +
           "\r\nJobName.Count=1\r\nJobName.0=" + sjis("会社員") +
           "\r\nE-mail.Count=1\r\nE-mail.0=nozomi@example.jp\r\n" +
           "Local.Count=0\r\nJobAdd.Count=0\r\nURL.Count=0\r\nEtc.Count=0\r\n" +
           "[Users]\r\nCount=3\r\nCurrent=" + QByteArray::number(current) +
           "\r\nName1=" + sjis("太郎") + "\r\nName2=" + sjis("花子") + "\r\nName3=" + sjis("希") +
           "\r\n";
}

QString fromUtf8(const char* s) {
    return QString::fromUtf8(s);
}

// split.html for each person, as the page should show it.
const char* const TaroSplit = "山田|太郎|ヤマダ|タロウ|105|0011|13|港区|芝公園4-2-8 東京タワー|03|"
                              "1234|5678|taro@example.jp|taro@example.jp|1||1985|1|2|2|||"
                              "19項目を入力しました";
const char* const HanakoSplit = "山田|花子|ヤマダ|ハナコ|105|0011|13|港区|芝公園4-2-8 東京タワー|"
                                "090|9876|5432|hanako@example.jp|hanako@example.jp||2|1990|7|"
                                "15|4|||19項目を入力しました";

} // namespace

class BrowserFillE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<BrowserSession> x;

    // With its log of the desktop's choices on: it says when the list of names is read.
    void startPirum(int person) {
        QProcessEnvironment env = x->env();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("pirum.desktop=true"));
        QVERIFY2(x->startPirumWith(twoPeople(person), env), x->problem());
    }
    bool readNameList() const { return x->errorOutput(x->pirum).contains("name list read from"); }

    // このページに入力(&W) from the menu on a label, then the page once the
    // note is there. While the browser's port has not come yet (its start, or
    // Pirum's) the item is disabled and W does nothing: tried again.
    QStringList fillFromMenu() {
        QStringList p;
        for (int attempt = 0; attempt < 10; ++attempt) {
            const QStringList before = x->programWindows();
            x->clickLabel(x->window, 0, 3);
            if (x->waitForMenu(before).isEmpty()) continue;
            x->key(QString(), "w");
            if (XSession::waitFor(
                    [&] {
                        p = x->page();
                        return !p.isEmpty() && p.last() != u"-";
                    },
                    3000))
                break;
            x->key(QString(), "Escape");
            x->waitForMenuClosed();
        }
        return p;
    }

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable("chromium").isEmpty())
            QSKIP("chromium is not installed");
        x = std::make_unique<BrowserSession>();
        QVERIFY2(x->ready(), x->setUpProblem());
        startPirum(1);
        QVERIFY2(x->startBrowser("split.html"), "the browser did not show the form");
    }
    void cleanupTestCase() {
        x->endPirum();
        x.reset();
    }

    void forms_data() {
        QTest::addColumn<int>("person");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("values"); // each control's, then the note
        const auto add = [](const QStringList& values, const char* person, int who,
                            const char* file) {
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(file, fromUtf8(person))))
                << who << file << values;
        };
        const auto row = [&](const char* person, int who, const char* file,
                             std::initializer_list<const char*> v) {
            QStringList values;
            for (const char* s : v)
                values << fromUtf8(s);
            add(values, person, who, file);
        };
        add(fromUtf8(TaroSplit).split(u'|'), "太郎", 1, "split.html");
        row("太郎", 1, "single.html",
            {"山田 太郎", "ヤマダ　タロウ", "やまだ たろう", "1050011",
             "東京都港区芝公園4-2-8 東京タワー", "0312345678", "", "42", "", "",
             "7項目を入力しました"});
        row("太郎", 1, "names.html",
            {"山田 太郎", "ヤマダ タロウ", "105", "0011", "東京都", "港区", "芝公園4-2-8",
             "東京タワー", "03", "1234", "5678", "taro@example.jp", "taro@example.jp", "abc",
             "13項目を入力しました"});
        row("太郎", 1, "microformat.html",
            {"山田 太郎", "ヤマダ タロウ", "105-0011", "東京都", "港区", "芝公園4-2-8",
             "東京タワー", "7項目を入力しました"});
        row("太郎", 1, "wareki.html",
            {"m", "", "S60", "1", "2", "d", "13", "", "0312345678",
             "7項目を入力しました。ご職業は選べる値がありません"});
        add(fromUtf8(HanakoSplit).split(u'|'), "花子", 2, "split.html");
        row("花子", 2, "wareki.html",
            {"", "f", "H2", "7", "15", "c", "13", "", "09098765432",
             "7項目を入力しました。ご職業は選べる値がありません"});
        row("希", 3, "split.html",
            {"佐々木",
             "希",
             "ササキ",
             "ノゾミ",
             "105",
             "0011",
             "13",
             "港区",
             "芝公園4-2-8 東京タワー",
             "090",
             "9876",
             "5432",
             "nozomi@example.jp",
             "nozomi@example.jp",
             "",
             "2",
             "1987",
             "2",
             "8",
             "2",
             "",
             "",
             "19項目を入力しました"});
    }
    void forms() {
        QFETCH(int, person);
        QFETCH(QString, file);
        QFETCH(QStringList, values);
        if (person != current_) {
            x->endPirum();
            startPirum(person);
            current_ = person;
        }
        QVERIFY2(x->open(file), qPrintable(x->page().join('|')));
        const QStringList p = x->fill();
        if (p.isEmpty())
            qWarning().noquote() << "the browser's window is titled"
                                 << x->run("xdotool", {"getwindowname", x->browserWindow()})
                                 << "; the active one" << x->activeWindow();
        QCOMPARE(p.join('|'), values.join('|'));
    }

    // Debian's list of names is read at the first name without a space that
    // a fill splits, not at the start, nor for names split at their space.
    void nameListReadWhenFirstNeeded() {
        x->endPirum();
        startPirum(1);
        current_ = 1;
        QVERIFY(!readNameList());
        QVERIFY(x->open("split.html"));
        QCOMPARE(x->fill().mid(0, 4).join('|'), fromUtf8("山田|太郎|ヤマダ|タロウ"));
        QVERIFY(!readNameList());
        x->endPirum();
        startPirum(3);
        current_ = 3;
        QVERIFY(!readNameList());
        QVERIFY(x->open("split.html"));
        QCOMPARE(x->fill().mid(0, 4).join('|'), fromUtf8("佐々木|希|ササキ|ノゾミ"));
        QVERIFY2(readNameList(), x->errorOutput(x->pirum).constData());
    }

    // Without Pirum the page says so and keeps every field as it was.
    void notRunning() {
        x->endPirum();
        QVERIFY(x->open("split.html"));
        const QStringList p = x->fill();
        QVERIFY2(!p.isEmpty() && p.last().contains(fromUtf8("Pirum が起動していません")),
                 qPrintable(p.join('|')));
        QCOMPARE(p.mid(0, 14).join(QString()), QString());
        startPirum(1);
        current_ = 1;
    }

    // A host manifest that names another extension: the browser refuses the
    // host, and nothing is filled.
    void refusedHost() {
        x->allowHostFor("chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/");
        QVERIFY(x->open("split.html"));
        const QStringList p = x->fill();
        x->allowHostFor(BrowserSession::ExtensionOrigin);
        QVERIFY2(!p.isEmpty() && p.last().contains(fromUtf8("Pirum に接続できません")),
                 qPrintable(p.join('|')));
        QCOMPARE(p.mid(0, 14).join(QString()), QString());
    }

    // The page in front is filled from Pirum's menu for the person shown, long
    // after the extension last did anything, and again after Pirum has ended
    // and started anew with another person.
    void fillPageFromTheMenu() {
        if (current_ != 1) {
            x->endPirum();
            startPirum(1);
            current_ = 1;
        }
        QVERIFY(x->open("split.html"));
        // Past the half minute after which the browser stops an idle
        // extension's worker: the port to our host keeps it running.
        QTest::qWait(35000);
        QCOMPARE(fillFromMenu().join('|'), fromUtf8(TaroSplit));
        x->endPirum();
        startPirum(2);
        current_ = 2;
        QVERIFY(x->open("split.html"));
        QCOMPARE(fillFromMenu().join('|'), fromUtf8(HanakoSplit));
    }

    // With no browser connected the item is disabled: W does nothing, and the
    // menu still takes I K (個人情報 → 名前), which copies the name row.
    void noBrowserNoFillPage() {
        x->endBrowser();
        x->setClipboard(QStringLiteral("before"));
        const QStringList before = x->programWindows();
        x->clickLabel(x->window, 0, 3);
        QVERIFY(!x->waitForMenu(before).isEmpty());
        x->key(QString(), "w i k");
        QTRY_COMPARE_WITH_TIMEOUT(
            x->clipboard(), current_ == 1 ? fromUtf8("山田 太郎") : fromUtf8("山田 花子"), 10000);
    }

private:
    int current_ = 1;
};

QTEST_GUILESS_MAIN(BrowserFillE2E)
#include "test_browserfill_e2e.moc"
