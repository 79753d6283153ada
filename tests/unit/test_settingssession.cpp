// What the settings session keeps, without a window: a part of its own is
// read and saved as the rows are, the options are written only once they
// differ from the file's, and a failed background save is said once.
#include "IniGT/TIniGT.h"
#include "Unit1/SettingsSession.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <semaphore>
#include <sys/stat.h>

namespace {

// A stored thing the program does not have: one text in [Note].
class NotePart : public StoredPart {
public:
    QByteArray text;
    void Read(TIniGT& store) override { text = read_ = store.ReadString("Note", "Text", {}); }
    void Write(PartWrites& store) override {
        if (text != read_) store.WriteString("Note", "Text", text);
    }
    void SetText(const QByteArray& t) {
        text = t;
        Changed();
    }

private:
    QByteArray read_;
};

// A whole file of one user, written by hand as a save would lay it out,
// with a comment no save writes.
const QByteArray Fixture = "; by hand\r\n[Form]\r\nPosition.X=10\r\nPosition.Y=20\r\n"
                           "[Name]\r\nJPName.Count=1\r\nJPName.0=Taro\r\nKNName.Count=0\r\n"
                           "HRName.Count=0\r\n[Address]\r\nPost.Count=0\r\nAddress.Count=0\r\n"
                           "Local.Count=0\r\n[Phone]\r\nPhone.Count=0\r\n[Sex]\r\nSex.Count=0\r\n"
                           "[Years]\r\nYears.Count=0\r\n[Job]\r\nJobName.Count=0\r\n"
                           "JobAdd.Count=0\r\n[E-mail]\r\nE-mail.Count=0\r\n[URL]\r\n"
                           "URL.Count=0\r\n[Etc]\r\nEtc.Count=0\r\n";

// The fourteen lists of a user's section, in the order a save writes them.

constexpr int JPName = 0, Phone = 6, EMail = 11;

// A family: Taro in the file's own sections, Hanako (shown) in [User2],
// Jiro's section edited by hand as no save lays it out (a comment, blanks
// around "=", its own order), Saburo's as a save writes it.
const QByteArray FamilyUsers = "[Users]\r\nCount=4\r\nCurrent=2\r\nName1=Taro\r\nName2=Hanako\r\n"
                               "Name3=Jiro\r\nName4=Saburo\r\n";
const QByteArray Hanako = userSection(2, {{JPName, "Hanako"}, {Phone, "090-2222"}});
const QByteArray Jiro = userSection(3, {{JPName, "Jiro"}, {EMail, "jiro@example.jp"}})
                            .replace("Phone.Count=0\r\n", "; Jiro's phones\r\nPhone.1 = 03-3333  "
                                                          "\r\nPhone.0=090-3333\r\nPhone.Count = 2"
                                                          "\r\n");
const QByteArray Saburo = userSection(4, {{JPName, "Saburo"}, {Phone, "090-4444"}});
const QByteArray Family = Fixture + FamilyUsers + Hanako + Jiro + Saburo;

} // namespace

class SettingsSessionTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString ini() const { return dir_.filePath(QStringLiteral("Pirum.ini")); }

    // A session on the file `ini()`, as the window starts one.
    struct Opened {
        std::unique_ptr<SettingsSession> session = std::make_unique<SettingsSession>();
        std::unique_ptr<TIniGT> store;
        std::shared_ptr<HandClock> clock = std::make_shared<HandClock>();
        ~Opened() {
            session->WaitForSave(); // the store is the save's while it runs
            store.reset();          // before the session that watches it
        }
    };
    // What the load would say goes to `warnings`.
    void open(Opened& o, StoredPart* part = nullptr, QStringList* warnings = nullptr) {
        o.store.reset(&o.session->CreateStore(nullptr));
        o.store->SetFileName(QFile::encodeName(ini()));
        o.session->SetSaveClock(o.clock);
        if (part) o.session->Add(*part);
        QStringList said;
        o.session->Load(&said);
        if (warnings)
            *warnings = said;
        else
            QCOMPARE(said, QStringList());
    }

private slots:
    void init() { QFile::remove(ini()); }

    // A part of the file that the program's own code does not know is read
    // at the load, and a change of it is saved a moment later, alone.
    void aStoredPartIsReadAndItsChangeSaved() {
        writeFile(ini(), Fixture + "[Note]\r\nText=old\r\n");
        NotePart note;
        Opened o;
        open(o, &note);
        QCOMPARE(note.text, QByteArray("old"));
        QCOMPARE(o.session->Data().History(0).Get(0), AnsiString("Taro"));
        QVERIFY(o.session->Saved());

        note.SetText("new");
        QVERIFY(!o.session->Saved());
        o.clock->moveTo(SettingsSession::SaveDelayMsecs);
        o.session->WaitForSave(); // it runs on a thread of its own
        QVERIFY(o.session->Saved());
        QCOMPARE(readFile(ini()), Fixture + "[Note]\r\nText=new\r\n");
    }

    // Something new to keep, added by its owner once the window is up: read
    // at once, and saved like the rest.
    void aPartAddedAfterTheLoadIsReadAtOnce() {
        writeFile(ini(), Fixture + "[Note]\r\nText=old\r\n");
        NotePart note; // outlives the session
        Opened o;
        open(o);
        o.session->Add(note);
        QCOMPARE(note.text, QByteArray("old"));
        note.SetText("new");
        o.clock->moveTo(SettingsSession::SaveDelayMsecs);
        o.session->WaitForSave();
        QVERIFY(o.session->Saved());
        QCOMPARE(readFile(ini()), Fixture + "[Note]\r\nText=new\r\n");
    }

    // After the load the rows show the person the file names as shown, and
    // a register there goes into that person's list, on disk too.
    void theRowsShowThePersonTheFileShowedLast() {
        QByteArray second = "[Users]\r\nCount=2\r\nCurrent=2\r\nName1=Taro\r\nName2=Hanako\r\n"
                            "[User2]\r\nJPName.Count=1\r\nJPName.0=Hanako\r\n";
        for (const char* key : {"KNName", "HRName", "Post", "Address", "Local", "Phone", "Sex",
                                "Years", "JobName", "JobAdd", "E-mail", "URL", "Etc"})
            second += QByteArray(key) + ".Count=0\r\n";
        writeFile(ini(), Fixture + second);
        {
            Opened o;
            open(o);
            RowModel& row = o.session->Data().Row(0);
            QCOMPARE(row.Text(), QStringLiteral("Hanako"));
            QCOMPARE(row.List().ToVector(), std::vector<AnsiString>{"Hanako"});
            row.SetText(QStringLiteral("Hana"));
            QVERIFY(row.Register(false));
            o.clock->moveTo(SettingsSession::SaveDelayMsecs);
            o.session->WaitForSave();
            QVERIFY(o.session->Saved());
        }
        Opened again;
        open(again);
        QCOMPARE(again.session->Data().History(1, 0).ToVector(),
                 (std::vector<AnsiString>{"Hana", "Hanako"}));
        QCOMPARE(again.session->Data().History(0, 0).ToVector(), std::vector<AnsiString>{"Taro"});
    }

    // Only an option that differs from what the file said is written: a file
    // whose user never touched them keeps its bytes.
    void optionsAreWrittenOnlyOnceChanged_data() {
        QTest::addColumn<QByteArray>("options"); // the file's [Options]
        QTest::addColumn<QString>("read");       // paste, tab, keep off as 0 or 1
        QTest::addColumn<QStringList>("sets");   // what the user turns on or off, in turn
        QTest::addColumn<QByteArray>("saved");   // the file's [Options] after the save
        QTest::newRow("none in the file, none touched")
            << QByteArray() << "001" << QStringList{} << QByteArray();
        QTest::newRow("the paste turned on")
            << QByteArray() << "001" << QStringList{"PasteOnClick=1"}
            << QByteArray("[Options]\r\nPasteOnClick=1\r\n");
        QTest::newRow("personal data let onto the clipboard")
            << QByteArray() << "001" << QStringList{"KeepOffClipboard=0"}
            << QByteArray("[Options]\r\nKeepOffClipboard=0\r\n");
        QTest::newRow("the browser's fill turned off")
            << QByteArray() << "001" << QStringList{"BrowserFill=0"}
            << QByteArray("[Options]\r\nBrowserFill=0\r\n");
        QTest::newRow("turned on and off again")
            << QByteArray() << "001" << QStringList{"PasteOnClick=1", "PasteOnClick=0"}
            << QByteArray();
        QTest::newRow("the file's, one turned off")
            << QByteArray("[Options]\r\nPasteOnClick=1\r\nTabAfterPaste=1\r\n") << "111"
            << QStringList{"TabAfterPaste=0"}
            << QByteArray("[Options]\r\nPasteOnClick=1\r\nTabAfterPaste=0\r\n");
        QTest::newRow("the file's, set as they are")
            << QByteArray("[Options]\r\nKeepOffClipboard=0\r\n") << "000"
            << QStringList{"KeepOffClipboard=0", "PasteOnClick=0"}
            << QByteArray("[Options]\r\nKeepOffClipboard=0\r\n");
    }
    void optionsAreWrittenOnlyOnceChanged() {
        QFETCH(QByteArray, options);
        QFETCH(QString, read);
        QFETCH(QStringList, sets);
        QFETCH(QByteArray, saved);
        writeFile(ini(), Fixture + options);
        const ino_t inode = inodeOf(ini());
        Opened o;
        open(o);
        PasteOptions& got = o.session->Options();
        QCOMPARE(QString("%1%2%3")
                     .arg(int(got.PasteOnClick()))
                     .arg(int(got.TabAfterPaste()))
                     .arg(int(got.KeepOffClipboard())),
                 read);
        for (const QString& set : sets) {
            const bool on = set.endsWith(u'1');
            if (set.startsWith(u"PasteOnClick")) got.SetPasteOnClick(on);
            if (set.startsWith(u"TabAfterPaste")) got.SetTabAfterPaste(on);
            if (set.startsWith(u"KeepOffClipboard")) got.SetKeepOffClipboard(on);
            if (set.startsWith(u"BrowserFill")) o.session->Browser().SetFill(on);
        }
        o.session->Save();
        QCOMPARE(readFile(ini()), Fixture + saved);
        if (saved == options) QCOMPARE(inodeOf(ini()), inode);
    }

    // Another program changes the file while a save is held on its thread,
    // and the user changes another row meanwhile: the save takes the other
    // program's value, the data keeps both, and the save after it writes
    // the three.
    void outsideChangeDuringASaveIsKeptWithTheLaterOne() {
        writeFile(ini(), Fixture);
        Opened o;
        open(o);
        std::counting_semaphore<> entered(0), go(0);
        o.session->SetSaveHooks(
            [&] {
                entered.release();
                go.acquire();
            },
            {});
        EntryData& data = o.session->Data();
        data.History(0).Insert(0, "Jiro");
        data.Changed(0);
        o.clock->moveTo(2000);
        entered.acquire(); // held before it looks at the file
        QByteArray edited = Fixture;
        edited.replace("E-mail.Count=0\r\n", "E-mail.Count=1\r\nE-mail.0=hanako@example.jp\r\n");
        writeFile(ini(), edited);
        data.History(13).Insert(0, "mine");
        data.Changed(13);
        go.release(2);
        o.session->WaitForSave();
        QCOMPARE(data.History(0).ToVector(), (std::vector<AnsiString>{"Jiro", "Taro"}));
        QCOMPARE(data.History(11).ToVector(), std::vector<AnsiString>{"hanako@example.jp"});
        QCOMPARE(data.History(13).ToVector(), std::vector<AnsiString>{"mine"});
        QVERIFY(!o.session->Saved());
        o.clock->moveTo(4000);
        o.session->WaitForSave();
        QVERIFY(o.session->Saved());
        const QByteArray file = readFile(ini());
        for (const char* line :
             {"JPName.Count=2\r\n", "JPName.0=Jiro\r\n", "JPName.1=Taro\r\n",
              "E-mail.Count=1\r\nE-mail.0=hanako@example.jp\r\n", "Etc.Count=1\r\nEtc.0=mine\r\n"})
            QVERIFY2(file.contains(line), line);
    }

    // With a family's file only the person shown is read at the load; a
    // save after a change of theirs writes their change alone: the others'
    // lines stay byte for byte, none is written as the empty lists of a
    // person not read.
    void peopleNotShownAreSavedAsTheFileHasThem() {
        writeFile(ini(), Family);
        Opened o;
        open(o);
        EntryData& data = o.session->Data();
        QCOMPARE(data.CurrentUser(), 1);
        QCOMPARE(data.History(JPName).Get(0), AnsiString("Hanako"));
        QVERIFY(!data.AllRead()); // the others wait
        data.History(JPName).Insert(0, "Hanako2");
        data.Changed(JPName);
        o.clock->moveTo(SettingsSession::SaveDelayMsecs);
        // The save's copy was made with everyone read, here: its thread never
        // reads the file's bytes the window's thread reads too.
        QVERIFY(data.AllRead());
        o.session->WaitForSave();
        QVERIFY(o.session->Saved());
        // Her new key goes after her section's last one.
        const QByteArray changed =
            QByteArray(Hanako).replace("JPName.Count=1\r\nJPName.0=Hanako\r\n",
                                       "JPName.Count=2\r\nJPName.0=Hanako2\r\n") +
            "JPName.1=Hanako\r\n";
        QCOMPARE(readFile(ini()), Fixture + FamilyUsers + changed + Jiro + Saburo);
        QCOMPARE(data.History(2, Phone).ToVector(),
                 (std::vector<AnsiString>{"090-3333", "03-3333"}));
        QCOMPARE(data.History(0, JPName).Get(0), AnsiString("Taro"));
    }

    // Whoever nothing needed is read a while after the start, as the file
    // has them; a read is no change: nothing is saved.
    void peopleNotShownAreReadAWhileAfterTheLoad() {
        writeFile(ini(), Family);
        const ino_t inode = inodeOf(ini());
        Opened o;
        open(o);
        EntryData& data = o.session->Data();
        QVERIFY(!data.AllRead());
        QTRY_VERIFY_WITH_TIMEOUT(data.AllRead(), 4 * SettingsSession::ReadRestAfterMsecs);
        QVERIFY(o.session->Saved());
        QCOMPARE(data.History(2, Phone).ToVector(),
                 (std::vector<AnsiString>{"090-3333", "03-3333"}));
        QCOMPARE(data.History(3, JPName).ToVector(), std::vector<AnsiString>{"Saburo"});
        o.session->Save(); // nothing to write
        QCOMPARE(readFile(ini()), Family);
        QCOMPARE(inodeOf(ini()), inode);
    }

    // What is done to a person not read yet acts on what the file holds of
    // them.
    void aPersonNotReadYet_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("names");      // after it
        QTest::addColumn<QByteArray>("phones");      // the shown person's, joined by ","
        QTest::addColumn<QList<QByteArray>>("had");  // entries the file has after the save
        QTest::addColumn<QList<QByteArray>>("lost"); // entries it has no longer
        QTest::newRow("switched to")
            << "switch" << QStringList{"Taro", "Hanako", "Jiro", "Saburo"}
            << QByteArray("090-3333,03-3333")
            << QList<QByteArray>{"[Users] Current=3", "[User3] Phone.0=090-3333",
                                 "[User3] Phone.1 = 03-3333  ", "[User4] Phone.0=090-4444"}
            << QList<QByteArray>{"[Users] Current=2"};
        // Saburo moves into Jiro's section, which keeps none of Jiro's
        // values; Saburo's own keeps its header alone.
        QTest::newRow("one before another deleted")
            << "delete" << QStringList{"Taro", "Hanako", "Saburo"} << QByteArray("090-2222")
            << QList<QByteArray>{"[Users] Count=3",          "[Users] Name3=Saburo",
                                 "[User3] JPName.0=Saburo",  "[User3] Phone.Count=1",
                                 "[User3] Phone.0=090-4444", "[User3] E-mail.Count=0"}
            << QList<QByteArray>{"[Users] Name4=Saburo", "[User3] Phone.1=03-3333",
                                 "[User3] E-mail.0=jiro@example.jp", "[User4] Phone.0=090-4444",
                                 "[User4] JPName.Count=1"};
    }
    void aPersonNotReadYet() {
        QFETCH(QString, action);
        QFETCH(QStringList, names);
        QFETCH(QByteArray, phones);
        QFETCH(QList<QByteArray>, had);
        QFETCH(QList<QByteArray>, lost);
        writeFile(ini(), Family);
        Opened o;
        open(o);
        EntryData& data = o.session->Data();
        if (action == "switch") data.SwitchTo(2);
        if (action == "delete") data.DeleteUser(2);
        QStringList gotNames;
        for (int u = 0; u < data.UserCount(); ++u)
            gotNames << QString::fromLatin1(data.UserName(u));
        QCOMPARE(gotNames, names);
        QByteArrayList shown;
        for (const AnsiString& phone : data.History(Phone).ToVector())
            shown << phone;
        QCOMPARE(shown.join(','), phones);
        o.clock->moveTo(SettingsSession::SaveDelayMsecs);
        o.session->WaitForSave();
        QVERIFY(o.session->Saved());
        const QList<QByteArray> entries = entriesOf(readFile(ini()));
        for (const QByteArray& entry : had)
            QVERIFY2(entries.contains(entry), entry.constData());
        for (const QByteArray& entry : lost)
            QVERIFY2(!entries.contains(entry), entry.constData());
        QVERIFY(readFile(ini()).contains("[User4]")); // its header stays
    }

    // Another program's change of a person not read yet, while a change of
    // the person shown is unsaved: the save takes it, and asks nothing,
    // since Pirum changed nothing of theirs.
    void anotherProgramsChangeOfAPersonNotReadIsTaken() {
        writeFile(ini(), Family);
        Opened o;
        open(o);
        QStringList asked;
        o.session->AskKeepMine = [&](const QStringList& both) {
            asked << both;
            return true;
        };
        EntryData& data = o.session->Data();
        data.History(JPName).Insert(0, "Hanako2");
        data.Changed(JPName);
        const QByteArray theirs = Fixture + FamilyUsers + Hanako +
                                  QByteArray(Jiro).replace("090-3333", "090-3333-0000") + Saburo;
        writeFile(ini(), theirs);
        o.session->Save();
        QCOMPARE(asked, QStringList());
        const QList<QByteArray> entries = entriesOf(readFile(ini()));
        QVERIFY(entries.contains("[User3] Phone.0=090-3333-0000"));
        QVERIFY(entries.contains("[User3] Phone.1 = 03-3333  "));
        QVERIFY(entries.contains("[User2] JPName.0=Hanako2"));
        QCOMPARE(data.History(2, Phone).Get(0), AnsiString("090-3333-0000"));
    }

    // A background save that fails is said once, with the row last changed,
    // and tried again at each change until it goes through.
    void failedBackgroundSaveIsSaidOnce() {
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("Pirum.ini"))); // fails for root too
        Opened o;
        QStringList warnings;
        open(o, nullptr, &warnings);
        QList<int> rows;
        QStringList reasons;
        o.session->OnSaveFailed = [&](int row, const QString& reason) {
            rows << row;
            reasons << reason;
        };
        EntryData& data = o.session->Data();
        auto registerAt = [&](int row, const char* value, qint64 t) {
            data.History(row).Insert(0, value);
            data.Changed(row);
            o.clock->moveTo(t);
            o.session->WaitForSave();
        };
        registerAt(4, "Ken", 2000);
        registerAt(5, "Shi", 4000);
        QCOMPARE(rows, QList<int>{4});
        QVERIFY(!reasons.value(0).isEmpty());
        QVERIFY(!o.session->Saved());

        QVERIFY(QDir(dir_.path()).rmdir(QStringLiteral("Pirum.ini")));
        registerAt(6, "03", 6000);
        QVERIFY(o.session->Saved());
        const QByteArray file = readFile(ini());
        QVERIFY(file.contains("Address.0=Ken\r\n"));
        QVERIFY(file.contains("Local.0=Shi\r\n"));
        QVERIFY(file.contains("Phone.0=03\r\n"));
        QCOMPARE(rows, QList<int>{4});
    }
};

QTEST_GUILESS_MAIN(SettingsSessionTest)
#include "test_settingssession.moc"
