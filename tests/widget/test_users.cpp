// Several people's rows in one settings file, on the real window offscreen:
// the 使う人 submenu, its dialogs, the name beside the rows, and files with a
// user's section damaged by hand.
#include "Platform/Vcl/TComboBox.h"
#include "Platform/Vcl/TPanel.h"
#include "Platform/Vcl/TPopupMenu.h"
#include "SysCtrls/TIconTray.h"
#include "Unit1/TForm1.h"
#include "Unit1/UserDialog.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <cstdio>
#include <functional>
#include <sys/stat.h>

namespace {
// The fourteen lists of the settings file, as its sections hold them.

// One person's file in the sections the program has always used, laid out
// by hand as the program would never write it: comments, blank lines, LF
// line ends, blanks around "=", its own order of sections and keys.
const char* const HandMade = "; my data\n\n[Etc]\nEtc.Count=0\n[URL]\nURL.Count=0\n"
                             "[E-mail]\nE-mail.Count = 0\n[Job]\nJobAdd.Count=0\nJobName.Count=0\n"
                             "[Years]\nYears.Count=0\n[Sex]\nSex.Count=0\n"
                             "[Phone]\nPhone.0 = 03-1111-2222\nPhone.Count=1\n"
                             "[Address]\nLocal.Count=0\nAddress.Count=0\nPost.Count=0\n"
                             "[Name]\nJPName.1=太郎\nJPName.0=山田太郎\nJPName.Count=2\n"
                             "HRName.Count=0\nKNName.Count=0\n"
                             "; where the window was\n[Form]\nPosition.Y=109\nPosition.X=198\n";

// Three users: 太郎 in the file's own sections, 花子 and 次郎 in their own.
const QByteArray ThreeUsers =
    "[Name]\r\nJPName.Count=1\r\nJPName.0=山田太郎\r\n"
    "[Phone]\r\nPhone.Count=1\r\nPhone.0=03-1111-2222\r\n"
    "Phone.1=03-9999-8888\r\n" // left by a longer list
    "[Users]\r\nCount=3\r\nCurrent=1\r\n"
    "Name1=太郎\r\nName2=花子\r\nName3=次郎\r\n" +
    userSection(2, {{0, "山田花子"}, {6, "090-3333-4444"}, {6, "090-7777-8888"}}) +
    userSection(3, {{0, "山田次郎"}, {6, "080-5555-6666"}});
// The lines of a list's entries at or past its count (Key.N with N >=
// Key.Count in the same section): the file holds none once saved.
QStringList entriesPastCount(const QByteArray& file) {
    QStringList out;
    QMap<QString, int> counts;
    QStringList entries;
    QString section;
    auto check = [&] {
        for (const QString& e : std::as_const(entries)) {
            const QString key = e.section(u'=', 0, 0);
            const QString list = key.section(u'.', 0, -2);
            bool number = false;
            const int index = key.section(u'.', -1).toInt(&number);
            if (number && index >= counts.value(list, 0)) out << section + e;
        }
        counts.clear();
        entries.clear();
    };
    for (const QByteArray& raw : file.split('\n')) {
        const QString line = QString::fromLatin1(raw.trimmed());
        if (line.startsWith(u'[')) {
            check();
            section = line;
        } else if (line.indexOf(u'.') > 0 && line.contains(u'=')) {
            const QString key = line.section(u'=', 0, 0);
            if (key.endsWith(QLatin1String(".Count")))
                counts[key.left(key.size() - 6)] = line.section(u'=', 1).toInt();
            else
                entries << line;
        }
    }
    check();
    return out;
}
} // namespace

class UsersTest : public QObject, WindowFixture {
    Q_OBJECT

    QString ini() const { return folder->file("Pirum.ini"); }
    // The window on a settings file of these bytes (UTF-8, stored in Windows-932).
    bool openOn(const QByteArray& file) {
        closeWindow();
        folder = std::make_unique<ProgramFolder>();
        writeFile(ini(), sjis(file.constData()));
        return showWindow();
    }
    QStringList names() const {
        QStringList out;
        for (int u = 0; u < form->Data().UserCount(); ++u)
            out << Cp932::decode(form->Data().UserName(u));
        return out;
    }
    // Answers the next dialog of the users once it shows: the name typed,
    // the start chosen, OK pressed; a dialog that refused the name is
    // cancelled.
    void answer(const QString& name, bool copy = false) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [timer, name, copy] {
            auto* dialog = qobject_cast<UserDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            timer->deleteLater();
            timer->stop();
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("UserName"));
            edit->clear();
            edit->insert(name);
            if (copy) dialog->findChild<QRadioButton*>(QStringLiteral("StartCopy"))->click();
            QTest::keyClick(edit, Qt::Key_Return);
            if (dialog->isVisible()) dialog->reject();
        });
        timer->start(10);
    }
    void addUser(const QString& name, bool copy = false) {
        answer(name, copy);
        menuItem(*form, "AddUser1")->Click();
    }
    void registerValue(int row, const QString& text) {
        combo(row)->setFocus();
        combo(row)->SetText(text);
        QTest::keyClick(combo(row), Qt::Key_Return);
    }

private slots:
    void cleanup() { closeWindow(); }

    // A file of one person, laid out by hand: nothing of the users shows,
    // and a save that changes nothing of it leaves the file as it was.
    void oneUserChangesNothing() {
        const QByteArray handMade = HandMade;
        QVERIFY(openOn(handMade));
        const struct stat before = lstatOf(ini());
        QVERIFY(!form->UserLabel1->isVisible());
        QCOMPARE(form->row(6).combo->geometry(), QRect(0, 146, 273, 20));
        QCOMPARE(form->row(6).deleteButton->geometry(), QRect(304, 146, 30, 20));
        QCOMPARE(form->Tray().Icon()->Hint(), AnsiString("Pirum"));
        QCOMPARE(form->row(6).combo->Text(), QStringLiteral("03-1111-2222"));
        QCOMPARE(itemsOf(form->row(0).combo), (QStringList{"山田太郎", "太郎"}));
        form->UserClick(0); // the one there is
        form->PickItem(6);
        form->FormClose();
        QCOMPARE(readFile(ini()), sjis(handMade.constData()));
        QCOMPARE(lstatOf(ini()).st_ino, before.st_ino);
        // A value registered: the file gains that and nothing of the users.
        registerValue(13, QStringLiteral("etc"));
        form->FormClose();
        QVERIFY(readFile(ini()).contains("Etc.0=etc"));
        QVERIFY(!readFile(ini()).contains("User"));
        QVERIFY(folder->warnings.isEmpty());
    }

    void badNamesAreRefused_data() {
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("said");
        QTest::newRow("empty") << false << ""
                               << "名前を入れてください";
        QTest::newRow("blanks only") << false << "　 "
                                     << "名前を入れてください";
        QTest::newRow("taken") << false << "花子"
                               << "「\u2068花子\u2069」はもういます。ほかの名前にしてください";
        QTest::newRow("taken, other letter case")
            << false << "HANAKO"
            << "「\u2068Hanako\u2069」はもういます。ほかの名前にしてください";
        QTest::newRow("taken, with blanks")
            << false << " 太郎 "
            << "「\u2068太郎\u2069」はもういます。ほかの名前にしてください";
        QTest::newRow("no Windows-932 form")
            << false << "𠮷田"
            << "「\u2068𠮷\u2069」(U+20BB7) は保存できない文字です";
        QTest::newRow("two lines, pasted") << false << "花子\n母"
                                           << "名前に改行やタブは使えません";
        QTest::newRow("a tab, pasted") << false << "花子\t母"
                                       << "名前に改行やタブは使えません";
        QTest::newRow("too long") << false << QString(21, u'あ')
                                  << "名前は 20 文字までにしてください";
        QTest::newRow("renamed to another's")
            << true << "太郎"
            << "「\u2068太郎\u2069」はもういます。ほかの名前にしてください";
        QTest::newRow("renamed to nothing") << true << ""
                                            << "名前を入れてください";
    }
    void badNamesAreRefused() {
        QFETCH(bool, rename);
        QFETCH(QString, name);
        QFETCH(QString, said);
        QVERIFY(openOn("[Users]\r\nCount=3\r\nCurrent=2\r\nName1=太郎\r\nName2=花子\r\nName3=Hanako"
                       "\r\n" +
                       userSection(2, {}) + userSection(3, {})));
        QVERIFY(folder->warnings.isEmpty());
        answer(name);
        (rename ? menuItem(*form, "RenameUser1") : menuItem(*form, "AddUser1"))->Click();
        QCOMPARE(folder->warnings, QStringList{"Pirum|" + said});
        QCOMPARE(names(), (QStringList{"太郎", "花子", "Hanako"}));
        QCOMPARE(form->Data().CurrentUser(), 1);
        QVERIFY(form->Saved()); // nothing changed
    }

    // Names the file could read as another: each comes back as given.
    void oddNamesComeBackAsGiven_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("in double quotes") << "\"花子\"";
        QTest::newRow("in single quotes") << "'花子'";
        QTest::newRow("one quote") << "\"花子";
        QTest::newRow("with =") << "花子=母";
        QTest::newRow("in brackets") << "[花子]";
        QTest::newRow("a comment mark first") << ";花子";
    }
    void oddNamesComeBackAsGiven() {
        QFETCH(QString, name);
        QVERIFY(openOn(HandMade));
        addUser(name);
        registerValue(6, QStringLiteral("090-3333-4444"));
        QCOMPARE(names(), (QStringList{"本人", name}));
        form->FormClose();
        QVERIFY(showWindow());
        QCOMPARE(names(), (QStringList{"本人", name}));
        QCOMPARE(Cp932::decode(form->Data().History(1, 6).Get(0)), QStringLiteral("090-3333-4444"));
        QVERIFY(folder->warnings.isEmpty());
    }

    // Adding, switching, renaming: the rows show the current user's lists,
    // each row operation changes only them, and the file keeps each user's.
    void everyRowOperationActsOnTheCurrentUser() {
        QVERIFY(openOn("[Name]\r\nJPName.Count=2\r\nJPName.0=山田太郎\r\nJPName.1=太郎\r\n"
                       "[Address]\r\nPost.Count=1\r\nPost.0=100-0001\r\n"));
        form->SetPostalCodes(PostalCodes::Directory(PIRUM_SOURCE_DIR "/Postal/postal-codes.dat"));
        form->SetSaveDelay(QuickSaveMsecs);
        addUser(QStringLiteral("花子"), true); // the address is what a family shares
        QCOMPARE(names(), (QStringList{"本人", "花子"}));
        QCOMPARE(form->Data().CurrentUser(), 1);
        // The copy has the values shown, not the older ones.
        QCOMPARE(itemsOf(combo(0)), (QStringList{"山田太郎"}));
        // Her own name instead of the copied one, and an older one picked.
        registerValue(0, QStringLiteral("花子"));
        registerValue(0, QStringLiteral("山田花子"));
        combo(0)->setCurrentIndex(2);
        emit combo(0)->activated(2);
        form->DeleteSelected(0);
        combo(0)->setCurrentIndex(1);
        emit combo(0)->activated(1);
        QCOMPARE(itemsOf(combo(0)), (QStringList{"花子", "山田花子"}));
        registerValue(1, QStringLiteral("ヤマダハナコ")); // and its reading offered in なまえ
        QCOMPARE(combo(2)->Text(), QStringLiteral("やまだはなこ"));
        registerValue(3, QStringLiteral("4300933")); // the address rows filled from the code
        QCOMPARE(combo(4)->Text(), QStringLiteral("静岡県浜松市中央区鍛冶町"));
        form->CopyText(3);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("4300933"));
        form->CopyFormatted(1, CopyFormats::Format::HalfwidthKana);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ﾔﾏﾀﾞﾊﾅｺ"));
        form->row(0).label->setFocus();
        QTest::keyClick(form->row(0).label, Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(form->Data().CurrentUser(), 0);
        QCOMPARE(itemsOf(combo(0)), (QStringList{"山田太郎", "太郎"}));
        QCOMPARE(combo(0)->Text(), QStringLiteral("山田太郎"));
        QCOMPARE(form->row(0).label->toolTip(), QStringLiteral("山田太郎"));
        QCOMPARE(itemsOf(combo(1)), QStringList());
        QCOMPARE(combo(2)->Text(), QString());
        QCOMPARE(itemsOf(combo(3)), QStringList{"100-0001"});
        QCOMPARE(combo(4)->Text(), QString());
        form->CopyText(0);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("山田太郎"));
        answer(QStringLiteral("太郎"));
        menuItem(*form, "RenameUser1")->Click();
        QTest::keyClick(form->row(0).label, Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(combo(0)->Text(), QStringLiteral("花子"));
        QCOMPARE(itemsOf(combo(3)), (QStringList{"4300933", "100-0001"}));

        // Saved a moment later, each user's rows in their own sections.
        QTRY_VERIFY_WITH_TIMEOUT(form->Saved(), 5000);
        QVERIFY(showWindow());
        QCOMPARE(names(), (QStringList{"太郎", "花子"}));
        QCOMPARE(form->Data().CurrentUser(), 1);
        QCOMPARE(itemsOf(combo(0)), (QStringList{"花子", "山田花子"}));
        QCOMPARE(itemsOf(combo(1)), (QStringList{"ヤマダハナコ"}));
        QCOMPARE(itemsOf(combo(3)), (QStringList{"4300933", "100-0001"}));
        form->UserClick(0);
        QCOMPARE(itemsOf(combo(0)), (QStringList{"山田太郎", "太郎"}));
        QCOMPARE(itemsOf(combo(3)), (QStringList{"100-0001"}));
        QVERIFY(folder->warnings.isEmpty());
        QVERIFY(folder->errors.isEmpty());
    }

    // The current user's name beside the rows and in the tray icon's tip;
    // the window keeps its title and size.
    void currentNameShowsWithoutAMenu() {
        QVERIFY(openOn(ThreeUsers));
        // The toolkit's submenu, built now, follows the users that come and go.
        QMenu* users = menuItem(*form, "Users1")->ensureSubMenu();
        auto shown = [users] {
            QStringList texts;
            for (QAction* a : users->actions())
                texts << (a->isSeparator() ? QStringLiteral("-") : a->text()) +
                             (a->isChecked() ? "*" : "");
            return texts;
        };
        QCOMPARE(shown(), (QStringList{"太郎(&1)*", "花子(&2)", "次郎(&3)", "-", "追加(&A)…",
                                       "名前の変更(&N)…", "削除(&D)…"}));
        addUser(QStringLiteral("A&B"));
        QCOMPARE(shown(), (QStringList{"太郎(&1)", "花子(&2)", "次郎(&3)", "A&&B(&4)*", "-",
                                       "追加(&A)…", "名前の変更(&N)…", "削除(&D)…"}));
        folder->answers = {0};
        form->UserClick(1);
        menuItem(*form, "DeleteUser1")->Click();
        QCOMPARE(shown(), (QStringList{"太郎(&1)", "次郎(&2)*", "A&&B(&3)", "-", "追加(&A)…",
                                       "名前の変更(&N)…", "削除(&D)…"}));
        QCOMPARE(form->UserLabel1->text(), QStringLiteral("次\n郎"));
        form->UserClick(0);
        QVERIFY(folder->warnings.isEmpty());
        QVERIFY(form->UserLabel1->isVisible());
        QCOMPARE(form->UserLabel1->text(), QStringLiteral("太\n郎"));
        QCOMPARE(form->Tray().Icon()->Hint(), sjis("Pirum - 太郎"));
        QTest::keyClick(form->row(4).label, Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(form->UserLabel1->text(), QStringLiteral("次\n郎"));
        QCOMPARE(form->Tray().Icon()->Hint(), sjis("Pirum - 次郎"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Pirum"));
        QCOMPARE(form->size(), QSize(393, 338));
        // The tag takes its width from the boxes, and covers none of them.
        const QRect tag = form->UserLabel1->geometry();
        QCOMPARE(tag.right(), form->Panel3->contentsRect().right());
        for (int i = 0; i < RowCount; ++i) {
            QVERIFY(form->row(i).deleteButton->geometry().right() < tag.left());
            QVERIFY(form->row(i).combo->geometry().right() <
                    form->row(i).registerButton->geometry().left());
        }
        form->Slimbar1Click();
        QCOMPARE(form->width(), 57);
        form->Listvw1Click();
        QCOMPARE(form->width(), 393);
        // The menu: each user by name, the current one checked.
        QCOMPARE(menuItem(*form, "Users1")->Items()[1]->ShortCut(),
                 QKeySequence(Qt::CTRL | Qt::Key_2));
        // Back to one user: nothing of them shows any more.
        menuItem(*form, "DeleteUser1")->Click(); // asked, and answered no
        QCOMPARE(form->Data().UserCount(), 3);
        folder->answers = {0, 0};
        menuItem(*form, "DeleteUser1")->Click();
        menuItem(*form, "DeleteUser1")->Click();
        QCOMPARE(names(), QStringList{"太郎"});
        QVERIFY(!form->UserLabel1->isVisible());
        QCOMPARE(form->Tray().Icon()->Hint(), AnsiString("Pirum"));
        QCOMPARE(form->row(0).combo->geometry(), QRect(0, 2, 273, 20));
    }

    // Ctrl+1 ... Ctrl+9 act where Ctrl+B does: on the label buttons, not in
    // a box; a number without its user does nothing.
    void numberShortcutsAreScopedAsTheOthers() {
        QVERIFY(openOn(ThreeUsers));
        combo(0)->setFocus();
        QTest::keyClick(combo(0), Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(form->Data().CurrentUser(), 0);
        QTest::keyClick(form->row(13).label, Qt::Key_4, Qt::ControlModifier);
        QCOMPARE(form->Data().CurrentUser(), 0);
        QTest::keyClick(form->row(13).label, Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(form->Data().CurrentUser(), 1);
        QCOMPARE(combo(6)->Text(), QStringLiteral("090-3333-4444"));
    }

    // Deleting asks first and never takes the last user; what the deleted
    // user had is gone from the file, not only unread.
    void deletedUserLeavesNothingInTheFile() {
        QVERIFY(openOn(ThreeUsers));
        form->UserClick(1);
        menuItem(*form, "DeleteUser1")->Click();
        QCOMPARE(folder->buttons.value(0), QStringLiteral("削除する(&D)/キャンセル"));
        QCOMPARE(
            folder->errors.value(0),
            QStringLiteral("Pirum|「\u2068花子\u2069」を削除しますか？\n"
                           "「\u2068花子\u2069」の 14 行の履歴がすべて消え、元に戻せません。"));
        QCOMPARE(form->Data().UserCount(), 3);
        folder->answers = {0};
        menuItem(*form, "DeleteUser1")->Click();
        QCOMPARE(names(), (QStringList{"太郎", "次郎"}));
        QCOMPARE(form->Data().CurrentUser(), 1); // the one now in its place
        QCOMPARE(combo(0)->Text(), QStringLiteral("山田次郎"));
        form->FormClose();
        const QByteArray file = readFile(ini());
        QVERIFY(!file.contains(sjis("花子")));
        QVERIFY(!file.contains("090-3333-4444"));
        QVERIFY(!file.contains("090-7777-8888")); // past 次郎's one phone
        QVERIFY(file.contains(sjis("[User2]\r\nJPName.Count=1\r\nJPName.0=山田次郎\r\n")));
        QVERIFY2(entriesPastCount(file).isEmpty(), qPrintable(entriesPastCount(file).join(u' ')));
        QVERIFY(!file.contains("Name3="));
        // The deleted user's section has no line left but its header.
        const qsizetype user3 = file.indexOf("[User3]\r\n") + 9;
        QVERIFY2(user3 < 9 || user3 == file.size() || file.at(user3) == '[', file.constData());
        form->UserClick(0);
        folder->answers = {0};
        menuItem(*form, "DeleteUser1")->Click(); // the first one: 次郎 moves into its place
        QVERIFY(!menuItem(*form, "DeleteUser1")->Enabled());
        menuItem(*form, "DeleteUser1")->Click();
        QCOMPARE(names(), QStringList{"次郎"});
        form->FormClose();
        QVERIFY(showWindow());
        QCOMPARE(names(), QStringList{"次郎"});
        QCOMPARE(combo(0)->Text(), QStringLiteral("山田次郎"));
        const QByteArray last = readFile(ini());
        for (const char* gone :
             {"太郎", "花子", "03-1111-2222", "03-9999-8888", "090-3333-4444", "090-7777-8888"})
            QVERIFY2(!last.contains(sjis(gone)), gone);
        QVERIFY2(entriesPastCount(last).isEmpty(), qPrintable(entriesPastCount(last).join(u' ')));
        QVERIFY(folder->warnings.isEmpty());
    }

    // Another program gives the file two more people while nothing is
    // unsaved: the window shows them, their rows and the tag, and writes
    // nothing; taken away again, the tag goes.
    void usersAddedByAnotherProgramShow() {
        QVERIFY(openOn(HandMade));
        const QString edited = ini() + ".edit";
        writeFile(edited, sjis(ThreeUsers.constData()));
        QCOMPARE(
            ::rename(QFile::encodeName(edited).constData(), QFile::encodeName(ini()).constData()),
            0);
        const struct stat written = lstatOf(ini());
        QTRY_COMPARE_WITH_TIMEOUT(names(), (QStringList{"太郎", "花子", "次郎"}), 10000);
        QVERIFY(form->UserLabel1->isVisible());
        QCOMPARE(form->UserLabel1->text(), QStringLiteral("太\n郎"));
        QCOMPARE(form->row(0).combo->Text(), QStringLiteral("山田太郎"));
        QCOMPARE(form->Data().History(2, 6).Get(0), AnsiString("080-5555-6666"));
        QCOMPARE(menuItem(*form, "Users1")->Items()[2]->Caption(), QStringLiteral("次郎(&3)"));
        QVERIFY(form->Saved()); // what the file holds is nothing to save
        QCOMPARE(readFile(ini()), sjis(ThreeUsers.constData()));
        QCOMPARE(lstatOf(ini()).st_ino, written.st_ino);
        writeFile(ini(), sjis(HandMade));
        QTRY_COMPARE_WITH_TIMEOUT(names(), QStringList{"本人"}, 10000);
        QVERIFY(!form->UserLabel1->isVisible());
        QCOMPARE(form->row(6).combo->Text(), QStringLiteral("03-1111-2222"));
    }

    // Choosing another user is a change of its own: saved with nothing else.
    void switchAloneIsSaved() {
        QVERIFY(openOn(ThreeUsers));
        form->SetSaveDelay(QuickSaveMsecs);
        form->UserClick(2);
        QTRY_VERIFY_WITH_TIMEOUT(readFile(ini()).contains("[Users]\r\nCount=3\r\nCurrent=3\r\n"),
                                 5000);
        form->Session().WaitForSave(); // its result comes back once it is written
        QVERIFY(form->Saved());
        QVERIFY(showWindow());
        QCOMPARE(form->Data().CurrentUser(), 2);
        QCOMPARE(combo(0)->Text(), QStringLiteral("山田次郎"));
    }

    void damagedUserSections_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("phones"); // each user's first phone
        QTest::addColumn<QString>("said");
        const QByteArray first = "[Phone]\r\nPhone.Count=1\r\nPhone.0=03-1111-2222\r\n";
        const QByteArray hanako = userSection(2, {{6, "090-3333-4444"}});
        const QByteArray users = "[Users]\r\nCount=2\r\nCurrent=2\r\nName1=太郎\r\nName2=花子\r\n";
        const QStringList both{"03-1111-2222", "090-3333-4444"};
        QTest::newRow("whole") << first + users + hanako << QStringList{"太郎", "花子"} << 1 << both
                               << "";
        QTest::newRow("a user's section gone")
            << first + users << QStringList{"太郎", "花子"} << 1 << QStringList{"03-1111-2222", ""}
            << "「\u2068花子\u2069」([User2]) のデータがありません";
        QByteArray noCount = hanako;
        noCount.replace("Phone.Count=1\r\n", "");
        noCount.replace("JPName.Count=0\r\n", "JPName.Count=x\r\n");
        QTest::newRow("counts lost in a user's section")
            << first + users + noCount << QStringList{"太郎", "花子"} << 1
            << QStringList{"03-1111-2222", ""}
            << "「\u2068花子\u2069」([User2]) の 2 行の履歴を読めません";
        QTest::newRow("count of users unreadable")
            << first + QByteArray(users).replace("Count=2", "Count=two") + hanako
            << QStringList{"太郎", "花子"} << 1 << both
            << "[Users] の Count=\u2068two\u2069 を読めません (2 人を読みました)";
        QTest::newRow("a name lost")
            << first + QByteArray(users).replace("Name2=花子\r\n", "") + hanako
            << QStringList{"太郎", "2人目"} << 1 << both << "2 人目の名前 (Name2) がありません";
        QTest::newRow("no such current user")
            << first + QByteArray(users).replace("Current=2", "Current=9") + hanako
            << QStringList{"太郎", "花子"} << 0 << both
            << "[Users] の Current=\u20689\u2069 を読めません";
        QTest::newRow("[Users] gone") << first + hanako << QStringList{"本人", "2人目"} << 0 << both
                                      << "[Users] がありません (2 人を読みました)";
    }
    void damagedUserSections() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, names);
        QFETCH(int, current);
        QFETCH(QStringList, phones);
        QFETCH(QString, said);
        QVERIFY(openOn(file));
        QCOMPARE(this->names(), names);
        QCOMPARE(form->Data().CurrentUser(), current);
        for (int u = 0; u < phones.size(); ++u)
            QCOMPARE(Cp932::decode(form->Data().History(u, 6).Get(0)), phones[u]);
        if (said.isEmpty()) {
            QCOMPARE(folder->warnings, QStringList());
        } else {
            QCOMPARE(folder->warnings.size(), 1);
            QVERIFY2(folder->warnings[0].endsWith(said), qPrintable(folder->warnings[0]));
        }
        // Said once: the next save writes the users' sections whole.
        form->FormClose();
        QVERIFY(showWindow());
        QCOMPARE(folder->warnings.size(), said.isEmpty() ? 0 : 1);
        QCOMPARE(this->names(), names);
    }

    // A person not shown at the start is read when first shown: what their
    // section lacked is said then, once.
    void damagedSectionOfAPersonNotShownIsSaidWhenShown() {
        QByteArray noCount = userSection(2, {{6, "090-3333-4444"}});
        noCount.replace("Phone.Count=1\r\n", "");
        noCount.replace("JPName.Count=0\r\n", "JPName.Count=x\r\n");
        QVERIFY(openOn("[Phone]\r\nPhone.Count=1\r\nPhone.0=03-1111-2222\r\n"
                       "[Users]\r\nCount=2\r\nCurrent=1\r\nName1=太郎\r\nName2=花子\r\n" +
                       noCount));
        QCOMPARE(folder->warnings, QStringList());
        form->UserClick(1);
        QCOMPARE(form->Data().CurrentUser(), 1);
        QCOMPARE(folder->warnings.size(), 1);
        QVERIFY2(
            folder->warnings[0].endsWith("「\u2068花子\u2069」([User2]) の 2 行の履歴を読めません"),
            qPrintable(folder->warnings[0]));
        QCOMPARE(combo(6)->Text(), QString()); // no count: no list
        form->UserClick(0);
        QCOMPARE(combo(6)->Text(), QStringLiteral("03-1111-2222"));
        form->UserClick(1);
        QCOMPARE(folder->warnings.size(), 1);
    }

    // Two names that look the same are one: width and letter case folded by
    // Unicode's NFKC with case folding. The table's answers are Python's
    // unicodedata.normalize("NFKC", name).casefold() of the two.
    void namesAreComparedAsTheyLook_data() {
        QTest::addColumn<QString>("there");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("same");
        QTest::newRow("letter case") << "Taro"
                                     << "TARO" << true;
        QTest::newRow("full-width letters") << "Taro"
                                            << "Ｔａｒｏ" << true;
        QTest::newRow("full-width capitals") << "ＡＮＮＡ"
                                             << "anna" << true;
        QTest::newRow("half-width katakana") << "タロウ"
                                             << "ﾀﾛｳ" << true;
        QTest::newRow("half-width voiced mark") << "ガク"
                                                << "ｶﾞｸ" << true;
        QTest::newRow("half-width semi-voiced") << "パパ"
                                                << "ﾊﾟﾊﾟ" << true;
        QTest::newRow("ideographic space") << "山田 花子"
                                           << "山田　花子" << true;
        QTest::newRow("roman numeral") << "II世"
                                       << "Ⅱ世" << true;
        QTest::newRow("circled digit") << "1"
                                       << "①" << true;
        QTest::newRow("full-width stop") << "jr."
                                         << "Ｊｒ．" << true;
        QTest::newRow("Greek case") << "σοφια"
                                    << "ΣΟΦΙΑ" << true;
        QTest::newRow("Cyrillic case") << "иван"
                                       << "ИВАН" << true;
        QTest::newRow("hiragana is another name") << "タロウ"
                                                  << "たろう" << false;
        QTest::newRow("the voiced mark counts") << "カク"
                                                << "ｶﾞｸ" << false;
        QTest::newRow("voiced is not semi-voiced") << "ババ"
                                                   << "ﾊﾟﾊﾟ" << false;
        QTest::newRow("a variant kanji") << "高橋"
                                         << "髙橋" << false;
    }
    void namesAreComparedAsTheyLook() {
        QFETCH(QString, there);
        QFETCH(QString, typed);
        QFETCH(bool, same);
        QVERIFY(openOn("[Users]\r\nCount=2\r\nCurrent=1\r\nName1=本人\r\nName2=" + there.toUtf8() +
                       "\r\n" + userSection(2, {})));
        QCOMPARE(names(), (QStringList{"本人", there}));
        addUser(typed);
        if (same) {
            QCOMPARE(folder->warnings,
                     QStringList{"Pirum|「\u2068" + there +
                                 "\u2069」はもういます。ほかの名前にしてください"});
            QCOMPARE(names(), (QStringList{"本人", there}));
        } else {
            QCOMPARE(folder->warnings, QStringList());
            QCOMPARE(names(), (QStringList{"本人", there, typed}));
        }
    }

    // A name longer than a name may be, from a file edited by hand, shows
    // cut wherever it shows: the menu, the tag, the boxes.
    // A name is text wherever it shows: Qt would draw "<b>花子</b>" as a bold
    // 花子 in a box or label left to guess the format (Qt::mightBeRichText).
    void markupInANameIsShownAsWritten() {
        const QString name = QStringLiteral("<b>花子</b>");
        QVERIFY(Qt::mightBeRichText(name));
        QVERIFY(openOn(HandMade));
        addUser(name);
        QCOMPARE(names(), (QStringList{"本人", name}));
        const auto drawnAsRichText = [](const QLabel* label) {
            return label->textFormat() == Qt::RichText ||
                   (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        };
        QVERIFY(!drawnAsRichText(form->UserLabel1));
        // The delete box, the real one.
        Application->SetChoiceBox({});
        QString shown;
        bool rich = true;
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [&, timer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            timer->stop();
            timer->deleteLater();
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            if (label) {
                shown = label->text();
                rich = drawnAsRichText(label);
            }
            box->reject();
        });
        timer->start(10);
        menuItem(*form, "DeleteUser1")->Click();
        QVERIFY2(shown.contains(name), qPrintable(shown));
        QVERIFY(!rich);
        QCOMPARE(form->Data().UserCount(), 2); // cancelled
    }

    void overlongNameShowsCut() {
        const QString name = QString(5000, u'あ'); // 10 000 bytes in the file
        const QString cut = QString(20, u'あ') + u'…';
        QVERIFY(openOn("[Users]\r\nCount=2\r\nCurrent=2\r\nName1=本人\r\nName2=" + name.toUtf8() +
                       "\r\n"));
        QCOMPARE(names(), (QStringList{"本人", name})); // kept whole
        QCOMPARE(folder->warnings.size(), 1);
        QVERIFY2(folder->warnings[0].endsWith("「\u2068" + cut +
                                              "\u2069」([User2]) のデータがありません"),
                 qPrintable(folder->warnings[0]));
        QMenu* users = menuItem(*form, "Users1")->ensureSubMenu();
        QCOMPARE(users->actions().value(1)->text(), cut + "(&2)");
        QCOMPARE(form->UserLabel1->toolTip(), cut);
        QStringList downwards(20, QStringLiteral("あ"));
        downwards << QStringLiteral("…");
        QCOMPARE(form->UserLabel1->text(), downwards.join(u'\n'));
        menuItem(*form, "DeleteUser1")->Click(); // asked, and answered no
        QCOMPARE(folder->errors.value(0),
                 "Pirum|「\u2068" + cut + "\u2069」を削除しますか？\n「\u2068" + cut +
                     "\u2069」の 14 行の履歴がすべて消え、元に戻せません。");
        QCOMPARE(form->Data().UserCount(), 2);
        // Offered as the one to copy from: the dialog fits the screen.
        auto* timer = new QTimer(this);
        QRect dialogFrame;
        QString copyCaption;
        connect(timer, &QTimer::timeout, this, [&, timer] {
            auto* dialog = qobject_cast<UserDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            timer->stop();
            timer->deleteLater();
            dialogFrame = dialog->frameGeometry();
            copyCaption = dialog->findChild<QRadioButton*>(QStringLiteral("StartCopy"))->text();
            dialog->reject();
        });
        timer->start(10);
        menuItem(*form, "AddUser1")->Click();
        QCOMPARE(copyCaption, "「\u2068" + cut + "\u2069」の今の値をコピーして始める(&C)");
        QVERIFY2(form->screen()->availableGeometry().contains(dialogFrame),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(dialogFrame.x())
                                .arg(dialogFrame.y())
                                .arg(dialogFrame.width())
                                .arg(dialogFrame.height())));
    }
};

QTEST_MAIN(UsersTest)
#include "test_users.moc"
