// The settings file through the real window: loaded when it is created,
// saved when it closes, offscreen with the program in a temporary folder.
#include "IniGT/TIniGT.h"
#include "Platform/Vcl/TComboBox.h"
#include "Platform/Vcl/TPopupMenu.h"
#include "Unit1/TForm1.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

class SettingsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<TForm1> form;

    void open() {
        form.reset(); // one window at a time, as in the program
        form = std::make_unique<TForm1>();
        form->show();
    }
    // Closes as the user does; true when the window went.
    bool closeForm() { return form->close(); }
    QString ini() const { return folder->file("Pirum.ini"); }
    void registerValue(int row, const char* text) {
        form->row(row).combo->SetText(QString::fromUtf8(text));
        QTest::mouseClick(form->row(row).registerButton, Qt::LeftButton);
    }

private slots:
    void init() { folder = std::make_unique<ProgramFolder>(); }
    void cleanup() {
        form.reset();
        folder.reset();
    }

    void firstRunCreatesTheFileOfTheExample() {
        open();
        QCOMPARE(form->pos(), QPoint(198, 109));
        for (int i = 0; i < RowCount; ++i) {
            QVERIFY(itemsOf(form->row(i).combo).isEmpty());
            QCOMPARE(form->row(i).label->toolTip(), QString());
        }
        QCOMPARE(form->Placement().FullWidth(), 393); // set without a file as well
        // Each value registered goes first: the older one comes first here.
        for (int i = 0; i < RowCount; ++i)
            for (int k = 1; k >= 0; --k)
                if (const char* v = SampleValues[i][k]) registerValue(i, v);
        form->row(0).combo->SetText(QStringLiteral("typed, never registered"));
        QVERIFY(closeForm());
        QCOMPARE(readFile(ini()), sjis(SampleSettings));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(ini()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u); // personal data: owner only

        // The next start shows each row's first value, not the typed text.
        open();
        QCOMPARE(form->row(0).combo->Text(), QStringLiteral("見本太郎"));
        QCOMPARE(form->row(0).label->toolTip(), QStringLiteral("見本太郎"));
        QCOMPARE(itemsOf(form->row(7).combo), (QStringList{"男", "女"}));
        QCOMPARE(form->row(7).combo->ItemIndex(), -1);
        QCOMPARE(form->row(11).combo->Text(), QString());
    }

    // The paste and clipboard items keep their marks in [Options]; a file
    // whose user never touched them is not changed by them.
    void pasteItemsSurviveARestart() {
        const QByteArray handWritten = "; mine\r\n[Name]\r\nJPName.Count= 1\r\nJPName.0=x\r\n";
        writeFile(ini(), handWritten);
        TMenuItem* paste = nullptr;
        TMenuItem* tab = nullptr;
        TMenuItem* keepOff = nullptr;
        TMenuItem* browser = nullptr;
        auto reopen = [&] {
            open();
            paste = form->PopupMenu1->Find("PasteOnClick1");
            tab = form->PopupMenu1->Find("TabAfterPaste1");
            keepOff = form->PopupMenu1->Find("KeepOffClipboard1");
            browser = form->PopupMenu1->Find("BrowserFill1");
        };
        reopen();
        QVERIFY(!paste->Checked());
        QVERIFY(!tab->Checked());
        QVERIFY(!tab->Enabled());    // only with the paste on
        QVERIFY(keepOff->Checked()); // on unless turned off
        QVERIFY(keepOff->Enabled());
        QVERIFY(browser->Checked()); // on unless turned off
        QVERIFY(browser->Enabled());
        QVERIFY(closeForm());
        const QByteArray saved = readFile(ini());
        QVERIFY(saved.startsWith(handWritten));
        QVERIFY(!saved.contains("Options"));

        reopen();
        paste->action()->trigger(); // as chosen from the menu
        QVERIFY(paste->Checked());
        QVERIFY(tab->Enabled());
        tab->Click();
        QVERIFY(tab->Checked());
        QVERIFY(closeForm());
        QCOMPARE(readFile(ini()), saved + "[Options]\r\nPasteOnClick=1\r\nTabAfterPaste=1\r\n");

        reopen();
        QVERIFY(paste->Checked());
        QVERIFY(tab->Checked());
        QVERIFY(tab->Enabled());
        paste->Click();
        QVERIFY(!paste->Checked());
        QVERIFY(!tab->Enabled());
        QVERIFY(tab->Checked()); // kept for when the paste is on again
        QVERIFY(closeForm());
        QCOMPARE(readFile(ini()), saved + "[Options]\r\nPasteOnClick=0\r\nTabAfterPaste=1\r\n");

        reopen();
        QVERIFY(keepOff->Checked());
        keepOff->action()->trigger();
        QVERIFY(!keepOff->Checked());
        QVERIFY(closeForm());
        QCOMPARE(readFile(ini()), saved + "[Options]\r\nPasteOnClick=0\r\nTabAfterPaste=1\r\n"
                                          "KeepOffClipboard=0\r\n");
        reopen();
        QVERIFY(!keepOff->Checked());
        QVERIFY(browser->Checked());
        browser->action()->trigger();
        QVERIFY(!browser->Checked());
        QVERIFY(closeForm());
        QCOMPARE(readFile(ini()), saved + "[Options]\r\nPasteOnClick=0\r\nTabAfterPaste=1\r\n"
                                          "KeepOffClipboard=0\r\nBrowserFill=0\r\n");
        reopen();
        QVERIFY(!browser->Checked());
        browser->Click();
        QVERIFY(closeForm());
        QCOMPARE(readFile(ini()), saved + "[Options]\r\nPasteOnClick=0\r\nTabAfterPaste=1\r\n"
                                          "KeepOffClipboard=0\r\nBrowserFill=1\r\n");
        reopen();
        QVERIFY(browser->Checked());
    }

    // With the paste on and nowhere to paste (offscreen there is no X11):
    // the copy is made, and the note at the row says so.
    void pasteWithNowhereToGoLeavesANote() {
        writeFile(ini(), "[Options]\r\nPasteOnClick=1\r\n");
        open();
        form->row(6).combo->SetText(QStringLiteral("03-1234-5678"));
        QTest::mouseClick(form->row(6).label, Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("03-1234-5678"));
        QTRY_COMPARE(shownNote(), PasteAfterCopy::NoTargetNote());
    }

    void loadsWhatIsThereWithDefaultsForTheRest() {
        writeFile(ini(), sjis("[form]\r\nposition.x=300\r\n" // Y missing
                              "[Address]\nPost.Count=3\nPost.0=100-0001\nPost.2=100-0003\n"
                              "[Name]\nJPName.Count=2\nJPName.0=  山田 \nJPName.1=\"quoted\"\n"
                              "[Sex]\nSex.Count=abc\nSex.0=x\n"
                              "[Etc]\nEtc.Count=-1\nEtc.0=never\n"));
        open();
        QCOMPARE(form->pos(), QPoint(300, 109));
        QCOMPARE(itemsOf(form->row(3).combo), (QStringList{"100-0001", "", "100-0003"}));
        QCOMPARE(itemsOf(form->row(0).combo), (QStringList{"山田", "quoted"}));
        QCOMPARE(form->row(0).combo->Text(), QStringLiteral("山田"));
        QCOMPARE(form->row(3).label->toolTip(), QStringLiteral("100-0001"));
        QVERIFY(itemsOf(form->row(7).combo).isEmpty()); // no number: the empty list's count
        QVERIFY(itemsOf(form->row(13).combo).isEmpty());
    }

    // A deleted value is gone from the file too: no entry past the count
    // stays for someone reading the file to find.
    void shortenedHistoryLeavesNoOldEntries() {
        writeFile(ini(), sjis("[Address]\r\nPost.Count=3\r\nPost.0=a\r\nPost.1=b\r\nPost.2=c\r\n"));
        open();
        auto* c = form->row(3).combo;
        for (int pick : {1, 0}) { // b to the front and out, then a
            c->setCurrentIndex(pick);
            emit c->activated(pick);
            QTest::mouseClick(form->row(3).deleteButton, Qt::LeftButton);
        }
        QCOMPARE(itemsOf(c), QStringList{"c"});
        QVERIFY(closeForm());
        const QByteArray file = readFile(ini());
        QVERIFY2(file.startsWith("[Address]\r\nPost.Count=1\r\nPost.0=c\r\nAddress.Count=0\r\n"),
                 file.constData());
        QVERIFY(!file.contains("Post.1") && !file.contains("Post.2"));
        open();
        QCOMPARE(itemsOf(form->row(3).combo), QStringList{"c"});
    }

    // Each change is on disk a moment later, without a close, by the same
    // save: a crash or a power cut then loses seconds, not the day.
    void everyChangeIsSavedWithoutAClose_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("register") << "register"
                                  << sjis("[Name]\r\nJPName.Count=3\r\nJPName.0=新\r\n"
                                          "JPName.1=a\r\nJPName.2=b\r\n");
        QTest::newRow("pick") << "pick"
                              << QByteArray("JPName.Count=2\r\nJPName.0=b\r\nJPName.1=a\r\n");
        QTest::newRow("delete") << "delete" << QByteArray("JPName.Count=1\r\nJPName.0=a\r\n");
        QTest::newRow("move") << "move"
                              << QByteArray("[Form]\r\nPosition.X=40\r\nPosition.Y=50\r\n");
    }
    void everyChangeIsSavedWithoutAClose() {
        QFETCH(QString, change);
        QFETCH(QByteArray, expected);
        writeFile(ini(), "[Form]\r\nPosition.X=198\r\nPosition.Y=109\r\n"
                         "[Name]\r\nJPName.Count=2\r\nJPName.0=a\r\nJPName.1=b\r\n");
        open();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->SetSaveDelay(QuickSaveMsecs);
        TComboBox* c = form->row(0).combo;
        if (change == "register") registerValue(0, "新");
        if (change == "pick") {
            c->SetItemIndex(1);
            form->PickItem(0);
        }
        if (change == "delete") {
            c->SetItemIndex(1);
            QTest::mouseClick(form->row(0).deleteButton, Qt::LeftButton);
        }
        if (change == "move") form->move(40, 50);
        QTRY_VERIFY_WITH_TIMEOUT(readFile(ini()).contains(expected), 10000);
        QVERIFY(form->Saved());
        QVERIFY(folder->errors.isEmpty());
    }

    // The save runs two seconds after the first change that is not on disk,
    // whatever follows: steady work is saved while it goes on, and a short
    // burst is one save. The clock is moved by hand in steps of 0.1 s; each
    // save replaces the file, so a new inode is a save.
    void saveRunsTwoSecondsAfterTheFirstUnsavedChange_data() {
        QTest::addColumn<QList<int>>("changes"); // when a value is registered, in ms
        QTest::addColumn<QList<int>>("saves");   // when the file is replaced
        QTest::newRow("one change") << QList<int>{0} << QList<int>{2000};
        QTest::newRow("a short burst is one save") << QList<int>{0, 300, 600} << QList<int>{2000};
        QTest::newRow("steady work, 0.8 s apart")
            << QList<int>{0, 800, 1600, 2400, 3200, 4000, 4800} << QList<int>{2000, 4400, 6800};
        QTest::newRow("a change after the save waits again")
            << QList<int>{0, 2500} << QList<int>{2000, 4500};
    }
    void saveRunsTwoSecondsAfterTheFirstUnsavedChange() {
        QFETCH(QList<int>, changes);
        QFETCH(QList<int>, saves);
        writeFile(ini(), "; by hand\r\n[Name]\r\nJPName.Count=0\r\n");
        open();
        auto clock = std::make_shared<HandClock>();
        form->SetSaveClock(clock);
        QList<int> saved;
        QStringList registered;
        ino_t inode = inodeOf(ini());
        for (int t = 0; t <= 8000; t += 100) {
            clock->moveTo(t);
            if (inodeOf(ini()) != inode) {
                inode = inodeOf(ini());
                saved << t;
                // Everything registered before is in it.
                const QByteArray file = readFile(ini());
                for (const QString& v : registered)
                    QVERIFY2(file.contains(v.toLatin1() + "\r\n"), qPrintable(v));
            }
            if (changes.contains(t)) {
                registered << QStringLiteral("v%1").arg(t);
                registerValue(0, qPrintable(registered.back()));
            }
        }
        QCOMPARE(saved, saves);
        QVERIFY(form->Saved());
        QVERIFY(folder->errors.isEmpty());
    }

    // A save that fails in the background asks nothing while the user types:
    // it is said once at the row, and the next change tries again.
    void failedBackgroundSaveAsksNothingAndTriesAgain() {
        QVERIFY(QDir(folder->path()).mkdir("Pirum.ini"));
        open();
        form->SetSaveDelay(QuickSaveMsecs);
        registerValue(4, "見本県");
        QTRY_VERIFY_WITH_TIMEOUT(shownNote().contains(QStringLiteral("保存できません")), 10000);
        QVERIFY(folder->errors.isEmpty());
        QVERIFY(!form->Saved());
        QVERIFY(QDir(folder->path()).rmdir("Pirum.ini"));
        registerValue(5, "見本市");
        QTRY_VERIFY_WITH_TIMEOUT(form->Saved(), 10000);
        const QByteArray saved = readFile(ini());
        QVERIFY(saved.contains(sjis("Address.0=見本県\r\n")));
        QVERIFY(saved.contains(sjis("Local.0=見本市\r\n")));
        QVERIFY(folder->errors.isEmpty());
    }

    // The save writes the data, whatever the widgets show: a box detached
    // from its history changes nothing on disk.
    void saveWritesTheDataNotTheWidgets() {
        open();
        registerValue(0, "見本");
        form->row(0).combo->Items()->SetSource(nullptr); // the box shows a list of its own
        form->row(0).combo->Items()->Add("never registered");
        QVERIFY(closeForm());
        QVERIFY(readFile(ini()).contains(sjis("JPName.Count=1\r\nJPName.0=見本\r\n")));
    }

    // The file changed by another program while a value is being typed:
    // the rows show the file, and the typed text stays in its box.
    void textBeingTypedStaysWhenTheFileIsReadAgain() {
        writeFile(ini(), "[Name]\r\nJPName.Count=1\r\nJPName.0=a\r\n"
                         "[Etc]\r\nEtc.Count=1\r\nEtc.0=old\r\n");
        open();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        TComboBox* etc = form->row(13).combo;
        etc->setFocus();
        etc->SetText(QString());
        typeText(etc, QStringLiteral("not yet"));
        QCOMPARE(etc->Text(), QStringLiteral("not yet"));
        writeFile(ini(), "[Name]\nJPName.Count=1\nJPName.0=b\n[Etc]\nEtc.Count=1\nEtc.0=new\n");
        QTRY_COMPARE_WITH_TIMEOUT(form->row(0).combo->Text(), QStringLiteral("b"), 10000);
        QCOMPARE(itemsOf(etc), QStringList{"new"});
        QCOMPARE(etc->Text(), QStringLiteral("not yet"));
        QVERIFY(form->Saved());
    }

    void positionIsRestoredAndWidthIsNot() {
        open();
        form->move(40, 50);
        form->Slimbar1Click();
        QVERIFY(closeForm());
        open();
        QCOMPARE(form->pos(), QPoint(40, 50));
        QCOMPARE(form->width(), 393);
    }

    void renamedProgramUsesItsOwnName() {
        folder.reset();
        folder = std::make_unique<ProgramFolder>(QStringLiteral("other"));
        writeFile(folder->file("Pirum.ini"), "[Name]\r\nJPName.Count=1\r\nJPName.0=x\r\n");
        open();
        QVERIFY(itemsOf(form->row(0).combo).isEmpty());
        registerValue(0, "y");
        QVERIFY(closeForm());
        QVERIFY(readFile(folder->file("Other.ini")).contains("JPName.0=y\r\n"));
        QCOMPARE(readFile(folder->file("Pirum.ini")),
                 QByteArray("[Name]\r\nJPName.Count=1\r\nJPName.0=x\r\n"));
    }

    // Files that cannot be read are said once at start, with why, and the
    // rows start empty.
    void unreadFileIsSaidAtStart_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("links that lead round in a loop")
            << "loop" << QStringLiteral("リンクが循環しています");
        QTest::newRow("NUL bytes and no section header")
            << "nul" << QStringLiteral("文字コードがわかりません");
    }
    void unreadFileIsSaidAtStart() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        if (kind == "loop") {
            QVERIFY(QFile::link(folder->file("other.ini"), ini()));
            QVERIFY(QFile::link(ini(), folder->file("other.ini")));
        } else {
            writeFile(ini(), QByteArray(64, '\0'));
        }
        open();
        QCOMPARE(
            folder->warnings,
            QStringList(QStringLiteral(
                            "Pirum|\u2068%1\u2069 を読み込めません: %2\n履歴は空のまま始まります。"
                            "このファイルは、確かめずに上書きしません。")
                            .arg(ini(), reason)));
        QVERIFY(itemsOf(form->row(0).combo).isEmpty());
    }

    void failedSaveKeepsWindowAndDataThenSucceeds() {
        // A folder where the file should be: no file to load, and no save.
        QVERIFY(QDir(folder->path()).mkdir("Pirum.ini"));
        open();
        // Said at start, not only when the first save fails.
        QCOMPARE(folder->warnings.size(), 1);
        QVERIFY(folder->warnings[0].contains(QStringLiteral("を読み込めません")));
        registerValue(4, "見本県");
        QVERIFY(!closeForm());
        QVERIFY(form->isVisible());
        QCOMPARE(folder->errors.size(), 1);
        QCOMPARE(folder->errors[0],
                 QStringLiteral(
                     "Pirum|\u2068%1\u2069 に書き込めません: 同じ名前のフォルダーがあります\n\n"
                     "登録した内容はウィンドウに残っています。")
                     .arg(QDir(folder->path()).filePath("Pirum.ini")));
        QCOMPARE(folder->buttons[0], QStringLiteral("再試行(&R)/キャンセル/保存せずに終了(&Q)"));
        QCOMPARE(itemsOf(form->row(4).combo), QStringList{"見本県"});

        // Once the file can be written, the next close saves everything.
        QVERIFY(QDir(folder->path()).rmdir("Pirum.ini"));
        QVERIFY(closeForm());
        QCOMPARE(folder->errors.size(), 1);
        QVERIFY(readFile(ini()).contains(sjis("Address.0=見本県\r\n")));
    }

    void failedSaveLeavesTheOldFileWhole() {
        // A write that fails for root too: the folder is gone at the close.
        const QByteArray old = sjis("[Name]\r\nJPName.Count=1\r\nJPName.0=old\r\n");
        writeFile(ini(), old);
        open();
        registerValue(0, "new");
        const QString moved = folder->path() + "-moved";
        QVERIFY(QDir().rename(folder->path(), moved)); // the folder is gone while running
        QVERIFY(!closeForm());
        QVERIFY(QDir().rename(moved, folder->path()));
        QCOMPARE(readFile(ini()), old);
        QCOMPARE(folder->errors.size(), 1);
        QVERIFY(closeForm());
        QVERIFY(readFile(ini()).contains("JPName.0=new\r\nJPName.1=old\r\n"));
    }

    // A full history takes no more, by the button or by Enter, and says why:
    // what was registered is what the next start reads.
    void fullHistoryRefusesMore() {
        open();
        std::vector<AnsiString> full;
        for (int i = 0; i < TIniGT::MaxListCount; ++i)
            full.push_back("v" + QByteArray::number(i));
        auto* c = form->row(3).combo;
        c->Items()->Assign(full);
        registerValue(3, "one more");
        c->SetText(QStringLiteral("and another"));
        QTest::keyClick(c, Qt::Key_Return);
        QCOMPARE(c->Items()->Count(), TIniGT::MaxListCount);
        QCOMPARE(folder->errors,
                 QStringList(2, QStringLiteral("Pirum|履歴は 100000 件までです。"
                                               "古い値を削除してから登録してください.")));
        QVERIFY(closeForm());
        open();
        QCOMPARE(form->row(3).combo->Items()->ToVector(), full);
    }

    // Root's unreadable file in the user's folder (a start as root left it):
    // after 再試行 and 置き換える the save replaces it by the rename, and the
    // file is the user's. Run as the unprivileged user 65534.
    void agreedReplaceOfRootsUnreadableFile() {
        if (geteuid() != 0) QSKIP("handing the folder to another user needs root");
        writeFile(ini(), "[Name]\r\nJPName.Count=1\r\nJPName.0=root\r\n");
        QVERIFY(chmod(QFile::encodeName(ini()).constData(), 0600) == 0);
        QVERIFY(chown(QFile::encodeName(folder->path()).constData(), 65534, 65534) == 0);
        const QString seen = asNobody([&] {
            Application->SetWarningBox([](const QString&, const QString&) {});
            open();
            Application->SetWarningBox({});
            registerValue(0, "見本");
            folder->answers = {0, 0}; // 再試行, then 置き換える
            const bool closed = closeForm();
            return QStringLiteral("%1|%2").arg(closed).arg(folder->buttons.join(u'|'));
        });
        QCOMPARE(seen, QStringLiteral(
                           "1|再試行(&R)/キャンセル/保存せずに終了(&Q)|置き換える(&O)/キャンセル"));
        QVERIFY(readFile(ini()).contains(sjis("JPName.0=見本\r\n")));
        QVERIFY(!readFile(ini()).contains("root"));
        const struct stat st = lstatOf(ini());
        QCOMPARE(st.st_uid, 65534u);
        QCOMPARE(st.st_mode & 0777, 0600u);
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // Another user's file where the settings belong: said once at start, the
    // rows start empty, and no choice after the failed save ever writes it;
    // quitting without saving takes a confirmation.
    void saveFailureChoices_data() {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("boxes");
        QTest::newRow("cancel: back to the window") << QList<int>{1} << false << 1;
        QTest::newRow("retry, then cancel") << QList<int>{0, 1} << false << 2;
        QTest::newRow("quit, then not sure") << QList<int>{2, 1} << false << 2;
        QTest::newRow("quit, confirmed") << QList<int>{2, 0} << true << 2;
    }
    void saveFailureChoices() {
        QFETCH(QList<int>, answers);
        QFETCH(bool, closed);
        QFETCH(int, boxes);
        if (geteuid() != 0) QSKIP("handing a file to another user needs root");
        const QByteArray edited = sjis("; hand-edited\n[ Name ]\n  JPName.Count = 1\n"
                                       "JPName.0=山田\n\n");
        writeFile(ini(), edited);
        QVERIFY(lchown(QFile::encodeName(ini()).constData(), 65534, 65534) == 0);
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(ini()).constData(), &before), 0);
        QStringList warnings;
        Application->SetWarningBox([&](const QString& caption, const QString& text) {
            warnings << caption + u'|' + text;
        });
        open();
        Application->SetWarningBox({});
        QCOMPARE(
            warnings,
            QStringList(
                QStringLiteral(
                    "Pirum|\u2068%1\u2069 を読み込めません: 他のユーザーのファイルかリンクです\n"
                    "履歴は空のまま始まります。このファイルは、確かめずに上書きしません。")
                    .arg(ini())));
        QVERIFY(itemsOf(form->row(0).combo).isEmpty());
        registerValue(0, "見本");
        folder->answers = answers;
        QCOMPARE(closeForm(), closed);
        QCOMPARE(folder->errors.size(), boxes);
        QVERIFY(folder->errors[0].startsWith(
            QStringLiteral(
                "Pirum|\u2068%1\u2069 に書き込めません: 他のユーザーのファイルかリンクです")
                .arg(ini())));
        if (answers.first() == 2)
            QCOMPARE(folder->buttons[1], QStringLiteral("終了する(&Y)/戻る(&N)"));
        QCOMPARE(form->isVisible(), !closed);
        if (!closed) QCOMPARE(itemsOf(form->row(0).combo), QStringList{"見本"});
        QCOMPARE(readFile(ini()), edited);
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(ini()).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TApplication application;
    SettingsTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_settings.moc"
