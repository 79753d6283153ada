// TIniGT: where the file lies, the default name, fences, lists, positions,
// grouped all-or-nothing saves and the write error.
#include "IniGT/TIniGT.h"
#include "Platform/Vcl/TApplication.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The data tables below carry both enums as columns, and QTest stores each cell by its metatype.
Q_DECLARE_METATYPE(TIniGTDefaultDir)
Q_DECLARE_METATYPE(TIniGTFence)

namespace {

// A control that is nothing but a position, so that the position tests need no window.
// WritePosition takes its numbers from the getters and ReadPosition leaves its result through the
// setters.
class Control : public TControl {
public:
    Control(int left, int top) : left_(left), top_(top) {}
    int Left() const override { return left_; }
    int Top() const override { return top_; }
    void SetLeft(int left) override { left_ = left; }
    void SetTop(int top) override { top_ = top; }

private:
    int left_, top_;
};

// Copies the items out, so that one QCOMPARE checks count, order and bytes together.
QByteArrayList list(const TStrings& s) {
    QByteArrayList out;
    for (int i = 0; i < s.Count(); ++i)
        out << s.Get(i);
    return out;
}

// The way back from list(): builds the TStringList that ReadStrings and WriteStrings take.
TStringList strings(const QByteArrayList& items) {
    TStringList s;
    for (const QByteArray& i : items)
        s.Add(i);
    return s;
}

// Lines joined with CR LF, each ended by one, as Windows-932 bytes.
QByteArray crlf(const QStringList& lines) {
    QByteArray out;
    // value() throws for a line that has no Windows-932 form, so a mistyped expectation stops the
    // test instead of shrinking to an empty line.
    for (const QString& l : lines)
        out += Cp932::encode(l).value() + "\r\n";
    return out;
}

// The permission bits with setuid, setgid and sticky, but without the file type, so that a
// comparison with 0600 rules out the special bits too. A path that stat cannot reach gives 0,
// which matches none of the modes expected below. Links are followed.
mode_t modeOf(const QString& path) {
    struct stat st;
    if (stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Both marks are single bytes in Windows-932. A3 is also the second byte of some two-byte
// characters, such as 82 A3, and several rows below depend on that.
const QByteArray openMark = "\xA2";  // ｢
const QByteArray closeMark = "\xA3"; // ｣

} // namespace

// Each test row gets its own program folder from init(), while config_ lasts as long as the test
// object. A file that one row leaves in the config folder is therefore still there for the next,
// and a test that minds must remove it first.
class IniGTTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFolder> program_;
    QTemporaryDir config_;
    // What the warning box would have shown, as "caption|text", one entry for each call since
    // init().
    QStringList warnings_;

    QString configPath(const QString& name) const { return config_.path() + u'/' + name; }
    // The path as bytes in the file system's encoding, the form in which FullPath() returns it.
    QByteArray programFile(const QString& name) const {
        return QFile::encodeName(program_->file(name));
    }
    // A store as the main window's description sets it up: DefaultDir, then
    // Fence, then Loaded.
    std::unique_ptr<TIniGT> loadedStore(TIniGTFence fence = fnNone) {
        // The name is left unset, so Loaded() derives it from the program's name, and nearly every
        // test then works on Pirum.ini. With no owner given, the unique_ptr alone deletes the
        // store.
        auto ini = std::make_unique<TIniGT>(nullptr);
        ini->SetDefaultDir(ddApplication);
        ini->SetFence(fence);
        ini->Loaded();
        return ini;
    }

private slots:
    // Runs before every row. XDG_CONFIG_HOME is set again each time because some tests point it
    // elsewhere or unset it.
    void init() {
        program_ = std::make_unique<ProgramFolder>();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
        warnings_.clear();
        // The handler takes the place of a dialog, which would wait for a user. It captures this,
        // so cleanup() has to remove it before the test object goes.
        Application->SetWarningBox([this](const QString& caption, const QString& text) {
            warnings_ << caption + u'|' + text;
        });
    }
    void cleanup() {
        Application->SetWarningBox({});
        program_.reset();
    }

    // The default folder is put before a bare name only: a name with a slash in it is kept as it
    // stands, whether relative or absolute. ddNone sends a bare name to the config folder, as
    // ddWindows does. An empty name gives the folder itself with a slash at the end.
    void resolvesThePath_data() {
        QTest::addColumn<TIniGTDefaultDir>("defaultDir");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("expected"); // <program>/ and <config>/ stand for the folders
        auto row = [](const char* n, TIniGTDefaultDir d, const QByteArray& name, const QString& e) {
            QTest::newRow(n) << d << name << e;
        };
        row("application", ddApplication, "data.ini", "<program>/data.ini");
        row("windows", ddWindows, "data.ini", "<config>/data.ini");
        row("none: bare name", ddNone, "data.ini", "<config>/data.ini");
        row("application: relative folder stays", ddApplication, "sub/data.ini", "sub/data.ini");
        row("windows: relative folder stays", ddWindows, "sub/data.ini", "sub/data.ini");
        row("none: absolute", ddNone, "/abs/data.ini", "/abs/data.ini");
        // Windows separators have no meaning here: "C:data.ini" holds no slash, so it counts as a
        // bare name and gets the folder in front.
        row("colon is no separator", ddApplication, "C:data.ini", "<program>/C:data.ini");
        row("backslash is no separator", ddWindows, "a\\b.ini", "<config>/a\\b.ini");
        row("application: empty name", ddApplication, "", "<program>/");
        row("windows: empty name", ddWindows, "", "<config>/");
    }
    void resolvesThePath() {
        QFETCH(TIniGTDefaultDir, defaultDir);
        QFETCH(QByteArray, name);
        QFETCH(QString, expected);
        // The folders are filled in here and not in the data function, because QTest runs that
        // function before init(), when the program folder of the row does not exist yet.
        expected.replace("<program>", program_->path()).replace("<config>", config_.path());
        TIniGT ini(nullptr);
        QCOMPARE(ini.FullPath(), QByteArray()); // construction resolves nothing
        ini.SetDefaultDir(defaultDir);
        ini.SetFileName(name);
        QCOMPARE(ini.FileName(), name);
        QCOMPARE(QFile::decodeName(ini.FullPath()), expected);
        // Assigning either property again resolves again, also with the same value.
        ini.SetFileName(name);
        ini.SetDefaultDir(defaultDir);
        QCOMPARE(QFile::decodeName(ini.FullPath()), expected);
    }

    // The store keeps the name as assigned, apart from the path made of it, so a change of folder
    // resolves the same name again.
    void defaultDirResolvesTheStoredNameAnew() {
        TIniGT ini(nullptr);
        ini.SetFileName("data.ini");
        // No folder was assigned yet, so this also shows that a new store starts out as if with
        // ddApplication.
        QCOMPARE(ini.FullPath(), programFile("data.ini"));
        ini.SetDefaultDir(ddWindows);
        QCOMPARE(ini.FileName(), QByteArray("data.ini"));
        QCOMPARE(QFile::decodeName(ini.FullPath()), configPath("data.ini"));
        // Outside a group a write reaches the disk at once. It must land in the newly resolved
        // place and leave nothing in the old one.
        ini.WriteString("A", "k", "v");
        QCOMPARE(readFile(configPath("data.ini")), QByteArray("[A]\r\nk=v\r\n"));
        QVERIFY(!QFile::exists(program_->file("data.ini")));
    }

    // An installed copy's folder is not writable: its file goes to the
    // user's config folder, which the first save creates.
    void unwritableProgramFolderUsesTheConfigFolder() {
        Application->SetExeName("/nonexistent-pirum-folder/bin/pirum");
        // Two levels that do not exist yet, so the save has to create the parent folder as well.
        const QString config = config_.path() + "/sub/cfg";
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        auto ini = loadedStore();
        QCOMPARE(ini->FileName(), QByteArray("Pirum.ini"));
        QCOMPARE(QFile::decodeName(ini->FullPath()), config + "/Pirum.ini");
        QCOMPARE(ini->ReadString("A", "k", "d"), QByteArray("d"));
        // Resolving the path and reading a default must not create the folder; only a save may.
        QVERIFY(!QFileInfo::exists(config));
        Control form(198, 109);
        ini->WritePosition("Form", "Position", form);
        QCOMPARE(readFile(config + "/Pirum.ini"),
                 QByteArray("[Form]\r\nPosition.X=198\r\nPosition.Y=109\r\n"));
        // The new folder is open to its owner alone.
        QCOMPARE(modeOf(config), mode_t(0700));
    }

    // A config folder that cannot be made or written says why, not that a
    // folder is missing. Run as the unprivileged user 65534 with a home of
    // root's.
    void unwritableConfigFolder_data() {
        // The reason is the part of the message after the path. Its %1 stands for the home folder,
        // which the test fills in once it has made one. U+2068 and U+2069 isolate the path, so
        // that its own writing direction cannot reorder the text around it.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("home not writable")
            << "home"
            << "フォルダー \u2068%1/.config\u2069 を作れません (書き込み権限がありません)";
        QTest::newRow("config folder not writable") << "config"
                                                    << "フォルダーに書き込む権限がありません";
    }
    void unwritableConfigFolder() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        if (geteuid() != 0) QSKIP("a home the user cannot write needs root");
        QTemporaryDir home;
        // QTemporaryDir makes its folder for the owner only. With 0755 another user can enter and
        // list it but not write, which is the case wanted; with the original mode the failure
        // would be one of access instead.
        chmod(QFile::encodeName(home.path()).constData(), 0755);
        if (kind == "config") {
            QVERIFY(QDir(home.path()).mkdir(".config"));
            chmod(QFile::encodeName(home.filePath(".config")).constData(), 0755);
        }
        Application->SetExeName("/nonexistent-pirum-folder/bin/pirum");
        // With XDG_CONFIG_HOME unset, the config folder is .config under HOME, and the program's
        // folder above does not exist, so the save has no other place to go.
        qunsetenv("XDG_CONFIG_HOME");
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        const QString error = asNobody([&] {
            auto ini = loadedStore();
            try {
                ini->WritePosition("Form", "Position", Control(1, 2));
            } catch (const Exception& e) {
                return e.Message();
            }
            return QStringLiteral("<none>");
        });
        // Restored before the comparisons, since a QCOMPARE that fails returns at once and would
        // leave HOME changed for the tests that follow.
        qputenv("HOME", oldHome);
        QCOMPARE(error, u'\u2068' + home.path() + "/.config/Pirum.ini\u2069 に書き込めません: " +
                            reason.arg(home.path()));
        // The failed save leaves nothing new in the home: it is still empty in the first case and
        // holds just the .config made above in the second.
        QCOMPARE(
            QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            kind == "config" ? QStringList{".config"} : QStringList());
    }

    // An absolute XDG_CONFIG_HOME wins and loses its trailing slash. A relative one counts as
    // unset, and then .config under HOME is taken. Without HOME the folder comes from the user
    // database.
    void configFolder_data() {
        QTest::addColumn<QByteArray>("xdg"); // null: unset
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("XDG_CONFIG_HOME")
            << QByteArray("/x/cfg/") << QByteArray("/h") << QByteArray("/x/cfg");
        QTest::newRow("relative XDG_CONFIG_HOME ignored")
            << QByteArray("cfg") << QByteArray("/h/") << QByteArray("/h/.config");
        QTest::newRow("unset") << QByteArray() << QByteArray("/h") << QByteArray("/h/.config");
        const passwd* user = getpwuid(getuid()); // the user database, as login sets HOME
        QVERIFY(user);
        QTest::newRow("HOME unset too")
            << QByteArray() << QByteArray() << QByteArray(user->pw_dir) + "/.config";
    }
    void configFolder() {
        QFETCH(QByteArray, xdg);
        QFETCH(QByteArray, home);
        QFETCH(QByteArray, expected);
        const QByteArray oldHome = qgetenv("HOME");
        // A null QByteArray stands for an unset variable. An empty but not null one would set the
        // variable to an empty string, which is another case.
        if (xdg.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", xdg);
        if (home.isNull())
            qunsetenv("HOME");
        else
            qputenv("HOME", home);
        const QByteArray got = TIniGT::ConfigFolder();
        // HOME is restored before the comparison can return early. XDG_CONFIG_HOME needs no such
        // care, as init() sets it for every row.
        qputenv("HOME", oldHome);
        QCOMPARE(got, expected);
    }

    // The name is what follows the last slash, cut at its last dot, with the first letter raised,
    // the others lowered and ".ini" added. So "/x/Sample Tool.EXE" gives "Sample Tool", then
    // "Sample tool", then "Sample tool.ini". A first character that is no letter stays, but the
    // rest is lowered all the same.
    void defaultFileName_data() {
        QTest::addColumn<QByteArray>("exe");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("pirum") << QByteArray("/opt/pirum/pirum") << QByteArray("Pirum.ini");
        QTest::newRow("Sample Tool.EXE")
            << QByteArray("/x/Sample Tool.EXE") << QByteArray("Sample tool.ini");
        QTest::newRow("no extension") << QByteArray("/x/TOOL") << QByteArray("Tool.ini");
        QTest::newRow("last dot") << QByteArray("/x/my.app.exe") << QByteArray("My.app.ini");
        QTest::newRow("digit first") << QByteArray("/x/7TOOL.EXE") << QByteArray("7tool.ini");
        QTest::newRow("dot in the folder only")
            << QByteArray("/x.d/tool") << QByteArray("Tool.ini");
        QTest::newRow("backslash is part of the name")
            << QByteArray("/x/A\\B.EXE") << QByteArray("A\\b.ini");
        // Letters are lowered byte by byte, with no regard for two-byte characters: in 83 41 the
        // second byte equals an ASCII "A" and becomes 61. The expected name fixes this, so a
        // change to character-wise lowering would give another file name.
        QTest::newRow("second byte lowered")
            << QByteArray("/x/\x83\x41Z.EXE") << QByteArray("\x83\x61z.ini");
        // Here every byte of the name is above the ASCII range, and all of them pass unchanged.
        QTest::newRow("UTF-8 name") << QByteArray("/x/ピルム.bin") << QByteArray("ピルム.ini");
    }
    void defaultFileName() {
        QFETCH(QByteArray, exe);
        QFETCH(QByteArray, name);
        QCOMPARE(TIniGT::DefaultFileName(exe), name);
    }

    void loadedDerivesTheName() {
        auto ini = loadedStore();
        QCOMPARE(ini->FileName(), QByteArray("Pirum.ini"));
        QCOMPARE(ini->FullPath(), programFile("Pirum.ini"));
        QCOMPARE(ini->Fence(), fnNone);

        // Loaded() fills in a name only where none was assigned; an assigned one stays.
        TIniGT named(nullptr);
        named.SetFileName("own.ini");
        named.Loaded();
        QCOMPARE(named.FileName(), QByteArray("own.ini"));
        QVERIFY(warnings_.isEmpty());
    }

    // The stores take the designing state from their owner. While designing, Loaded() derives no
    // file name, and it turns the fence to fnVer11Mode unless a fence was assigned before, even
    // one equal to the current value.
    void designingState() {
        TIniGT host(nullptr);
        host.SetDesigning(true);
        auto* unassigned = new TIniGT(&host);
        auto* assigned = new TIniGT(&host);
        assigned->SetDefaultDir(ddApplication);
        assigned->SetFence(fnNone); // its current value: no dialog, but it counts
        unassigned->Loaded();
        assigned->Loaded();
        QCOMPARE(unassigned->Fence(), fnVer11Mode);
        QCOMPARE(unassigned->FileName(), QByteArray());
        QCOMPARE(assigned->Fence(), fnNone);
        QCOMPARE(assigned->FileName(), QByteArray());
        QVERIFY(warnings_.isEmpty());
        unassigned->Loaded(); // the design default does not count as an assignment
        // The fence now stands at fnVer11Mode through Loaded() alone, and leaving it still brings
        // the warning.
        unassigned->SetFence(fnDoubleQuote);
        QCOMPARE(warnings_.size(), 1);
    }

    // One warning appears when a designing store leaves fnVer11Mode for any other value. Assigning
    // the same value, going to fnVer11Mode, or moving between two others gives none, and neither
    // does a running program.
    void fenceWarning_data() {
        QTest::addColumn<bool>("designing");
        QTest::addColumn<TIniGTFence>("from");
        QTest::addColumn<TIniGTFence>("to");
        QTest::addColumn<int>("warnings");
        QTest::newRow("designing, away from fnVer11Mode") << true << fnVer11Mode << fnNone << 1;
        QTest::newRow("designing, to fnParenthesis") << true << fnVer11Mode << fnParenthesis << 1;
        QTest::newRow("designing, same value") << true << fnVer11Mode << fnVer11Mode << 0;
        QTest::newRow("designing, to fnVer11Mode") << true << fnNone << fnVer11Mode << 0;
        QTest::newRow("designing, between others") << true << fnDoubleQuote << fnNone << 0;
        QTest::newRow("running") << false << fnVer11Mode << fnNone << 0;
    }
    void fenceWarning() {
        QFETCH(bool, designing);
        QFETCH(TIniGTFence, from);
        QFETCH(TIniGTFence, to);
        QFETCH(int, warnings);
        TIniGT ini(nullptr);
        // The starting fence is set before the designing state, so that this step cannot raise a
        // warning of its own and spoil the count.
        ini.SetFence(from);
        ini.SetDesigning(designing);
        ini.SetFence(to);
        QCOMPARE(ini.Fence(), to); // closing the warning never cancels the change
        QCOMPARE(warnings_.size(), warnings);
        if (warnings)
            QCOMPARE(warnings_.front(),
                     QStringLiteral(
                         "警告|fnVer11Mode以外の値にすると、TIniGTのVer1.0とVer1.1で書き込んだ"
                         "ﾌｧｲﾙを正しく読めない事があります。"));
    }

    // Two layers take something off. The file layer trims blanks and removes one pair of quotes
    // around the value, then the fence removes its own pair. A null stored value means that the
    // key is absent, so the default is returned.
    void fencedRead_data() {
        QTest::addColumn<TIniGTFence>("fence");
        QTest::addColumn<QByteArray>("stored"); // null: no such key
        QTest::addColumn<QByteArray>("def");
        QTest::addColumn<QByteArray>("expected");
        auto row = [](const char* n, TIniGTFence f, const QByteArray& stored, const QByteArray& def,
                      const QByteArray& expected) {
            QTest::newRow(n) << f << stored << def << expected;
        };
        const QByteArray none;
        const QByteArray u = "\x82\xA3"; // ぅ
        row("quote: two quotes", fnDoubleQuote, "\"\"", "d", "");
        row("quote: one quote", fnDoubleQuote, "\"", "d", "\"");
        row("quote: blanks survive", fnDoubleQuote, "\" a \"", "d", " a ");
        // The file layer turns ""q"" into "q", and the fence then takes the remaining pair,
        // leaving q.
        row("quote: value's own quotes go too", fnDoubleQuote, "\"\"q\"\"", "d", "q");
        row("quote: corners stay", fnDoubleQuote, openMark + "x" + closeMark, "d",
            openMark + "x" + closeMark);
        row("quote: missing key keeps the default's blanks", fnDoubleQuote, none, " d ", " d ");
        row("corners removed", fnParenthesis, openMark + "x" + closeMark, "d", "x");
        row("corners: quotes are the file's", fnParenthesis, "\"x\"", "d", "x");
        row("corners: missing key keeps the default's blanks", fnParenthesis, none, " d ", " d ");
        // The closing mark is looked for as a byte, not as a character. The stored bytes are A2 61
        // 62 63 82 A3; the last one passes for a closing mark, and the lone 82 stays behind.
        row("corners: ぅ ends like a closing mark", fnParenthesis, openMark + "abc" + u, "d",
            "abc\x82");
        row("ver11: corners", fnVer11Mode, openMark + "x" + closeMark, "d", "x");
        row("ver11: quotes", fnVer11Mode, "\"x\"", "d", "x");
        // fnVer11Mode takes off corners or quotes, not both. The quotes here lie inside the
        // corners, so the file layer does not see them at the ends of the value either.
        row("ver11: one pair only", fnVer11Mode, openMark + "\"x\"" + closeMark, "d", "\"x\"");
        row("ver11: ぅ", fnVer11Mode, openMark + "abc" + u, "d", "abc\x82");
        row("none: corners stay", fnNone, openMark + "x" + closeMark, "d",
            openMark + "x" + closeMark);
        row("none: blanks lost", fnNone, "  a b \t", "d", "a b");
        row("none: quotes lost", fnNone, "'q'", "d", "q");
        // Without a fence the default loses its trailing blanks but keeps the leading one. With a
        // fence, as in the rows above, the default comes back untouched.
        row("none: default's trailing blanks lost", fnNone, none, " d  ", " d");
        // Long values must not be cut at some buffer size, with or without marks around them.
        row("corners: 1500 bytes read whole", fnParenthesis,
            openMark + QByteArray(1500, 'x') + closeMark, "d", QByteArray(1500, 'x'));
        row("none: 1500 bytes read whole", fnNone, QByteArray(1500, 'y'), "d",
            QByteArray(1500, 'y'));
    }
    void fencedRead() {
        QFETCH(TIniGTFence, fence);
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, def);
        QFETCH(QByteArray, expected);
        // isNull() and not isEmpty() decides here: an empty but not null value would still write
        // "k=", a key that exists.
        writeFile(program_->file("Pirum.ini"),
                  stored.isNull() ? "[A]\r\n" : "[A]\r\nk=" + stored + "\r\n");
        auto ini = loadedStore(fence);
        QCOMPARE(ini->ReadString("A", "k", def), expected);
    }

    // fnDoubleQuote writes quotes, while fnParenthesis and fnVer11Mode both write corner marks.
    // Blanks at the ends lie inside the marks, which is what lets them survive the trimming on a
    // read. fnNone writes the value as it is, blanks included, although a read without a fence
    // drops them.
    void fencedWrite_data() {
        QTest::addColumn<TIniGTFence>("fence");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("quote") << fnDoubleQuote << QByteArray(" a ") << QByteArray("\" a \"");
        QTest::newRow("corners") << fnParenthesis << QByteArray("v") << openMark + "v" + closeMark;
        QTest::newRow("ver11") << fnVer11Mode << QByteArray("v ") << openMark + "v " + closeMark;
        QTest::newRow("none") << fnNone << QByteArray(" v ") << QByteArray(" v ");
    }
    void fencedWrite() {
        QFETCH(TIniGTFence, fence);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, stored);
        auto ini = loadedStore(fence);
        ini->WriteString("A", "k", value);
        QCOMPARE(readFile(program_->file("Pirum.ini")), "[A]\r\nk=" + stored + "\r\n");
    }

    // Corner fences keep every text as written; quotes keep blanks. Values of
    // any length come back whole.
    void roundTrip_data() {
        // The lengths from 1021 to 1024 lie around 1024 both with and without the two marks: 1021
        // bytes are stored as 1023, and 1024 as 1026. A value that ends in 82 A3 is stored with a
        // further A3 behind it, so only that one is taken off and the character stays whole.
        QTest::addColumn<TIniGTFence>("fence");
        QTest::addColumn<QByteArray>("value");
        const QList<QByteArray> values{"",
                                       " ",
                                       "  lead",
                                       "trail\t ",
                                       "\"q\"",
                                       "'q'",
                                       openMark + "x" + closeMark,
                                       "abc\x82\xA3",
                                       "\x81\x40全角\x81\x40",
                                       QByteArray(1021, 'a'),
                                       QByteArray(1022, 'b'),
                                       QByteArray(1023, 'c'),
                                       QByteArray(1024, 'd'),
                                       " " + QByteArray(1500, 'e') + " "};
        for (TIniGTFence f : {fnParenthesis, fnVer11Mode})
            for (int i = 0; i < values.size(); ++i)
                QTest::addRow("fence %d, value %d", int(f), i) << f << values[i];
        // The quote fence and fnNone get fewer values, since a value with quotes of its own, or
        // with blanks under fnNone, does not come back the same from them.
        QTest::newRow("quote: blanks") << fnDoubleQuote << QByteArray("  a b  ");
        QTest::newRow("quote: 1500 bytes") << fnDoubleQuote << QByteArray(1500, 'q');
        QTest::newRow("none: 1500 bytes") << fnNone << QByteArray(1500, 'n');
    }
    void roundTrip() {
        QFETCH(TIniGTFence, fence);
        QFETCH(QByteArray, value);
        auto ini = loadedStore(fence);
        ini->WriteString("S", "k", value);
        QCOMPARE(ini->ReadString("S", "k", "d"), value);
        auto fresh = loadedStore(fence); // from the disk, not the writer's memory
        QCOMPARE(fresh->ReadString("S", "k", "d"), value);
    }

    // The length comes from Post.Count, or from the current list when the count is missing or
    // unreadable. An item without a key takes the current item at its index, or an empty text
    // where the list has none. The defaults "a  " and "b" read back as "a" and "b", because fnNone
    // trims the end of a default.
    void readStrings_data() {
        QTest::addColumn<QByteArray>("file"); // null: no file
        QTest::addColumn<QByteArrayList>("current");
        QTest::addColumn<QByteArrayList>("expected");
        auto row = [](const char* n, const QByteArray& file, const QByteArrayList& current,
                      const QByteArrayList& expected) {
            QTest::newRow(n) << file << current << expected;
        };
        const QByteArray s = "[Address]\r\n";
        row("no file: items read back as their own defaults", {}, {"a  ", "b"}, {"a", "b"});
        row("no keys", s, {"a  ", "b"}, {"a", "b"});
        row("no count, Post.0 present", s + "Post.0=x\r\n", {"a", "b", "c"}, {"x", "b", "c"});
        // Post.1 is absent and the current list is empty, so the middle item is an empty text; it
        // still takes its place, and z stays at index 2.
        row("count 3 with Post.0 and Post.2", s + "Post.Count=3\r\nPost.0=x\r\nPost.2=z\r\n", {},
            {"x", "", "z"});
        row("missing item takes the current one", s + "Post.Count=2\r\nPost.0=x\r\n", {"a", "b"},
            {"x", "b"});
        // A negative count is a readable number and gives an empty list. It does not fall back to
        // the length of the current list, as "abc" does below.
        row("count -1", s + "Post.Count=-1\r\nPost.0=x\r\n", {"a"}, {});
        row("count 0", s + "Post.Count=0\r\n", {"a"}, {});
        row("count abc", s + "Post.Count=abc\r\nPost.0=x\r\n", {"a", "b"}, {"x", "b"});
        // Hexadecimal is read as a number: 0x2 is 2, so Post.2 is left out although the file has
        // it.
        row("count 0x2", s + "Post.Count=0x2\r\nPost.0=x\r\nPost.1=y\r\nPost.2=z\r\n", {},
            {"x", "y"});
        row("empty texts and duplicates", s + "Post.Count=3\r\nPost.0=a\r\nPost.1=\r\nPost.2=a\r\n",
            {}, {"a", "", "a"});
        row("other section's keys", "[Name]\r\nPost.Count=1\r\nPost.0=x\r\n", {"a"}, {"a"});
    }
    void readStrings() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArrayList, current);
        QFETCH(QByteArrayList, expected);
        // A null row leaves the file absent, which is not the same as one with an empty section.
        if (!file.isNull()) writeFile(program_->file("Pirum.ini"), file);
        auto ini = loadedStore();
        TStringList items = strings(current);
        // The list is both input and output: its old items serve as the defaults and are then
        // replaced by the result.
        ini->ReadStrings("Address", "Post", items);
        QCOMPARE(list(items), expected);
    }

    // A list read at once gives what reading its items one by one gives,
    // however the file lays its keys out.
    void listReadAsItsItems_data() {
        // These rows vary the order, spelling and repetition of the keys, so that a reader which
        // expects the next key to follow the last one must still fall back to a proper lookup.
        QTest::addColumn<TIniGTFence>("fence");
        QTest::addColumn<QByteArray>("keys"); // of [Address], after its header
        QTest::addColumn<QByteArrayList>("current");
        QTest::addColumn<QByteArrayList>("expected");
        auto row = [](const char* n, const QByteArray& keys, const QByteArrayList& current,
                      const QByteArrayList& expected, TIniGTFence fence = fnNone) {
            QTest::newRow(n) << fence << keys << current << expected;
        };
        const QByteArray c3 = "Post.Count=3\r\n";
        row("in order", c3 + "Post.0=a\r\nPost.1=b\r\nPost.2=c\r\n", {}, {"a", "b", "c"});
        row("out of order", c3 + "Post.2=c\r\nPost.0=a\r\nPost.1=b\r\n", {}, {"a", "b", "c"});
        row("missing in the middle", c3 + "Post.0=a\r\nPost.2=c\r\n", {"x", "y", "z"},
            {"a", "y", "c"});
        // The first Post.1 stands before Post.0, and the second stands just where Post.1 is
        // expected after it. A reader that only went forward would take "later", while a lookup by
        // name gives "first".
        row("first of a duplicate wins, before the one in order",
            c3 + "Post.1=first\r\nPost.0=a\r\nPost.1=later\r\nPost.2=c\r\n", {},
            {"a", "first", "c"});
        row("duplicate after the one in order",
            c3 + "Post.0=a\r\nPost.1=b\r\nPost.1=later\r\nPost.2=c\r\n", {}, {"a", "b", "c"});
        row("keys in other letter cases", c3 + "post.0=a\r\nPOST.1=b\r\nPoSt.2=c\r\n", {},
            {"a", "b", "c"});
        row("blanks around keys and values", c3 + "Post.0 = a \r\n Post.1\t=b\r\nPost.2=\tc\r\n",
            {}, {"a", "b", "c"});
        // After Post.0 comes Post.10, whose name begins with Post.1. The whole number must match,
        // or item 1 would get "j" instead of "b".
        row("a longer number next", "Post.Count=2\r\nPost.0=a\r\nPost.10=j\r\nPost.1=b\r\n", {},
            {"a", "b"});
        row("a key that only begins so", "Post.Count=2\r\nPost.0=a\r\nPost.1x=no\r\n", {"x", "y"},
            {"a", "y"});
        row("quotes off", c3 + "Post.0=\"a\"\r\nPost.1='b'\r\nPost.2=\" c \"\r\n", {},
            {"a", "b", " c "});
        // A key with nothing or only blanks after the equals sign is present, so its item is empty
        // and the current one is not used.
        row("an empty value is a value", c3 + "Post.0=\r\nPost.1=  \r\nPost.2=c\r\n",
            {"x", "y", "z"}, {"", "", "c"});
        // The second [Address] is not searched, so items 1 and 2 keep the current y and z.
        row("a later duplicate section is not reached",
            c3 + "Post.0=a\r\n[Address]\r\nPost.1=b\r\nPost.2=c\r\n", {"x", "y", "z"},
            {"a", "y", "z"});
        // The literal is split after \xA2 because a hex escape takes in every hex digit that
        // follows, and the letter a is one.
        row("corners and quotes off",
            c3 + "Post.0=\xA2"
                 "a\xA3\r\nPost.1=\"b\"\r\nPost.2=c\r\n",
            {}, {"a", "b", "c"}, fnVer11Mode);
        row("a missing item's default, fenced", "Post.Count=2\r\nPost.0=a\r\n", {"x", " y "},
            {"a", " y "}, fnParenthesis);
    }
    void listReadAsItsItems() {
        QFETCH(TIniGTFence, fence);
        QFETCH(QByteArray, keys);
        QFETCH(QByteArrayList, current);
        QFETCH(QByteArrayList, expected);
        // The same key in an earlier section must not be picked up.
        writeFile(program_->file("Pirum.ini"),
                  "[Name]\r\nPost.0=elsewhere\r\n[Address]\r\n" + keys);
        auto ini = loadedStore(fence);
        TStringList items = strings(current);
        ini->ReadStrings("Address", "Post", items);
        QCOMPARE(list(items), expected);
        auto apart = loadedStore(fence); // item by item, each found on its own
        // Going from the last item to the first keeps these lookups from following the order of
        // the keys in the file. The index is signed, so the loop ends at -1 and runs no round for
        // an empty list. The default for each item is the one ReadStrings would have used.
        for (qsizetype i = expected.size() - 1; i >= 0; --i)
            QCOMPARE(apart->ReadString("Address", "Post." + QByteArray::number(i),
                                       i < current.size() ? current[i] : QByteArray()),
                     expected[i]);
    }

    // The count is the largest 32-bit int. Taken at its word it would ask for some two billion
    // items, so the list stops at MaxListCount and the items without a key are empty.
    void hugeCountIsBounded() {
        writeFile(program_->file("Pirum.ini"),
                  "[Address]\r\nPost.Count=2147483647\r\nPost.0=x\r\n");
        auto ini = loadedStore();
        TStringList items;
        ini->ReadStrings("Address", "Post", items);
        QCOMPARE(items.Count(), TIniGT::MaxListCount);
        QCOMPARE(items.Get(0), QByteArray("x"));
        QCOMPARE(items.Get(TIniGT::MaxListCount - 1), QByteArray());
    }

    // A list longer than the bound, read and written back whole: the entries
    // past the bound stay in the file and stay counted.
    void entriesPastTheBoundStayCounted() {
        // Two entries more than a read returns. The keys named at the end of the file below assume
        // a bound of 100000, which makes this 100002 and the last two entries Post.100000 and
        // Post.100001.
        const int stored = TIniGT::MaxListCount + 2;
        QByteArray file = "[Address]\r\nPost.Count=" + QByteArray::number(stored) + "\r\n";
        for (int i = 0; i < stored; ++i)
            file += "Post." + QByteArray::number(i) + "=v" + QByteArray::number(i) + "\r\n";
        writeFile(program_->file("Pirum.ini"), file);
        auto ini = loadedStore();
        TStringList items;
        ini->ReadStrings("Address", "Post", items);
        QCOMPARE(items.Count(), TIniGT::MaxListCount);
        // Replaces the first item and leaves the number of items at the bound.
        items.Delete(0);
        items.Insert(0, "new");
        // A list of exactly the bound may be a longer one that was cut when read, so the stored
        // count stays at 100002. Writing 100000 instead would hide the last two entries from then
        // on.
        ini->WriteStrings("Address", "Post", items);
        const QByteArray after = readFile(program_->file("Pirum.ini"));
        QVERIFY(after.startsWith("[Address]\r\nPost.Count=" + QByteArray::number(stored) +
                                 "\r\nPost.0=new\r\nPost.1=v1\r\n"));
        QVERIFY(after.endsWith("Post.100000=v100000\r\nPost.100001=v100001\r\n"));
        // A shorter list is counted as it is.
        items.Delete(0);
        // With 99999 items the list is below the bound, and its own length is written as the
        // count.
        ini->WriteStrings("Address", "Post", items);
        QVERIFY(readFile(program_->file("Pirum.ini"))
                    .startsWith("[Address]\r\nPost.Count=" +
                                QByteArray::number(TIniGT::MaxListCount - 1) + "\r\n"));
    }

    // Item keys past each carry of their number (Post.9, Post.10, Post.99,
    // Post.100, ...): every item is read from its own key and written to it.
    void everyItemOfALongListHasItsOwnKey() {
        // Up to item 1000, so that the number in the key grows from one digit to four, through 9
        // to 10, 99 to 100 and 999 to 1000.
        const int n = 1001;
        auto fileOf = [n](const char* prefix) {
            QByteArray file = "[Address]\r\nPost.Count=" + QByteArray::number(n) + "\r\n";
            for (int i = 0; i < n; ++i)
                file +=
                    "Post." + QByteArray::number(i) + '=' + prefix + QByteArray::number(i) + "\r\n";
            return file;
        };
        writeFile(program_->file("Pirum.ini"), fileOf("v"));
        auto ini = loadedStore();
        TStringList items;
        ini->ReadStrings("Address", "Post", items);
        QCOMPARE(items.Count(), n);
        for (int i = 0; i < n; ++i)
            QCOMPARE(items.Get(i), "v" + QByteArray::number(i));
        TStringList written;
        for (int i = 0; i < n; ++i)
            written.Add("w" + QByteArray::number(i));
        ini->WriteStrings("Address", "Post", written);
        // The whole file is compared, so this also shows that the new values replace the old ones
        // in place, with no key moved, doubled or added.
        QCOMPARE(readFile(program_->file("Pirum.ini")), fileOf("w"));
    }

    void fiveItemsRewrittenAsTwo() {
        const QByteArray five = "[Address]\r\nPost.Count=5\r\nPost.0=a\r\nPost.1=b\r\nPost.2=c\r\n"
                                "Post.3=d\r\nPost.4=e\r\n";
        writeFile(program_->file("Pirum.ini"), five);
        auto ini = loadedStore();
        // A shorter list lowers the count and leaves the keys past it in the file. Since a read
        // stops at the count, Post.2 to Post.4 no longer show.
        ini->WriteStrings("Address", "Post", strings({"x", "y"}));
        QCOMPARE(readFile(program_->file("Pirum.ini")),
                 QByteArray("[Address]\r\nPost.Count=2\r\nPost.0=x\r\nPost.1=y\r\nPost.2=c\r\n"
                            "Post.3=d\r\nPost.4=e\r\n"));
        TStringList back;
        ini->ReadStrings("Address", "Post", back);
        QCOMPARE(list(back), QByteArrayList({"x", "y"}));
    }

    // The main window's save, as one group and entry by entry, gives the
    // settings file byte for byte.
    void settingsFileExample_data() {
        QTest::addColumn<bool>("grouped");
        QTest::newRow("grouped") << true;
        QTest::newRow("entry by entry") << false;
    }
    void settingsFileExample() {
        QFETCH(bool, grouped);
        struct Entry {
            const char* section;
            const char* name;
            QStringList items;
        };
        // The order matters: sections and keys go into a new file in the order of their first
        // writing, and the expected text below follows it. An empty list writes its count of 0 and
        // no item.
        const QList<Entry> lists{{"Name", "JPName", {"見本太郎"}},
                                 {"Name", "KNName", {"ミホンタロウ"}},
                                 {"Name", "HRName", {"みほんたろう"}},
                                 {"Address", "Post", {"000-0000"}},
                                 {"Address", "Address", {"見本県見本市見本町1-2-3"}},
                                 {"Address", "Local", {"見本市"}},
                                 {"Phone", "Phone", {"00-0000-0000"}},
                                 {"Sex", "Sex", {"男", "女"}},
                                 {"Years", "Years", {"30"}},
                                 {"Job", "JobName", {"会社員"}},
                                 {"Job", "JobAdd", {"見本商事"}},
                                 {"E-mail", "E-mail", {}},
                                 {"URL", "URL", {}},
                                 {"Etc", "Etc", {}}};
        auto ini = loadedStore();
        Control form(198, 109);
        if (grouped) ini->BeginUpdate();
        ini->WritePosition("Form", "Position", form);
        for (const Entry& e : lists) {
            TStringList items;
            for (const QString& s : e.items)
                items.Add(Cp932::encode(s).value());
            ini->WriteStrings(e.section, e.name, items);
        }
        if (grouped) {
            // While the group is open the writes are held in memory, and the file does not exist
            // before EndUpdate().
            QVERIFY(!QFile::exists(program_->file("Pirum.ini")));
            ini->EndUpdate();
        }
        const QByteArray expected = crlf({"[Form]",
                                          "Position.X=198",
                                          "Position.Y=109",
                                          "[Name]",
                                          "JPName.Count=1",
                                          "JPName.0=見本太郎",
                                          "KNName.Count=1",
                                          "KNName.0=ミホンタロウ",
                                          "HRName.Count=1",
                                          "HRName.0=みほんたろう",
                                          "[Address]",
                                          "Post.Count=1",
                                          "Post.0=000-0000",
                                          "Address.Count=1",
                                          "Address.0=見本県見本市見本町1-2-3",
                                          "Local.Count=1",
                                          "Local.0=見本市",
                                          "[Phone]",
                                          "Phone.Count=1",
                                          "Phone.0=00-0000-0000",
                                          "[Sex]",
                                          "Sex.Count=2",
                                          "Sex.0=男",
                                          "Sex.1=女",
                                          "[Years]",
                                          "Years.Count=1",
                                          "Years.0=30",
                                          "[Job]",
                                          "JobName.Count=1",
                                          "JobName.0=会社員",
                                          "JobAdd.Count=1",
                                          "JobAdd.0=見本商事",
                                          "[E-mail]",
                                          "E-mail.Count=0",
                                          "[URL]",
                                          "URL.Count=0",
                                          "[Etc]",
                                          "Etc.Count=0"});
        QCOMPARE(readFile(program_->file("Pirum.ini")), expected);
        // A file made by a save can be read and written by its owner alone.
        QCOMPARE(modeOf(program_->file("Pirum.ini")), mode_t(0600));
        // And it loads back.
        auto fresh = loadedStore();
        TStringList sex;
        fresh->ReadStrings("Sex", "Sex", sex);
        QCOMPARE(list(sex), QByteArrayList({sjis("男"), sjis("女")}));
        // Starts away from the saved position, so that 198 and 109 can have come only from the
        // file.
        Control moved(0, 0);
        fresh->ReadPosition("Form", "Position", moved);
        QCOMPARE(moved.Left(), 198);
        QCOMPARE(moved.Top(), 109);
    }

    // X and Y are read apart, and each keeps the control's current value when its key is missing
    // or unreadable. In the last row "abc" leaves X at 10, while "$10" is hexadecimal and gives 16
    // for Y. Neither is limited to a screen size.
    void readPosition_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::newRow("no keys: stays") << QByteArray("[Form]\r\n") << 10 << 20;
        QTest::newRow("both") << QByteArray("[Form]\r\nPosition.X=5\r\nPosition.Y=-7\r\n") << 5
                              << -7;
        QTest::newRow("no screen limit")
            << QByteArray("[Form]\r\nPosition.X=99999\r\n") << 99999 << 20;
        QTest::newRow("unreadable X")
            << QByteArray("[Form]\r\nPosition.X=abc\r\nPosition.Y=$10\r\n") << 10 << 16;
    }
    void readPosition() {
        QFETCH(QByteArray, file);
        QFETCH(int, left);
        QFETCH(int, top);
        writeFile(program_->file("Pirum.ini"), file);
        auto ini = loadedStore();
        Control c(10, 20);
        ini->ReadPosition("Form", "Position", c);
        QCOMPARE(c.Left(), left);
        QCOMPARE(c.Top(), top);
    }

    void writeErrorNamesTheResolvedPath() {
        QDir().mkdir(program_->file("Pirum.ini")); // a folder where the file should be
        auto ini = loadedStore();
        try {
            ini->WriteStrings("Name", "JPName", strings({"a"}));
            QFAIL("no write error");
        } catch (const Exception& e) {
            // The message names the full path and the actual obstacle, here a folder of the same
            // name.
            QCOMPARE(e.Message(),
                     u'\u2068' + program_->file("Pirum.ini") +
                         QStringLiteral("\u2069 に書き込めません: 同じ名前のフォルダーがあります"));
        }
        // Also through the application's error box, with its added dot.
        Application->Guard([&] { ini->WriteString("A", "k", "v"); });
        // Guard() catches the exception and shows it. The program folder's record holds the title,
        // a bar and the message, with the dot added at the end.
        QCOMPARE(program_->errors,
                 QStringList(
                     Application->Title() + u'|' + u'\u2068' + program_->file("Pirum.ini") +
                     QStringLiteral("\u2069 に書き込めません: 同じ名前のフォルダーがあります.")));
    }

    void emptyNameReadsDefaultsAndFailsWrites() {
        TIniGT ini(nullptr);
        // With no name the path is the folder and a slash, which cannot be opened as a file: reads
        // fall back to their defaults and writes throw.
        ini.SetDefaultDir(ddApplication); // the program's folder itself
        QCOMPARE(ini.ReadString("A", "k", "d"), QByteArray("d"));
        QVERIFY_THROWS_EXCEPTION(Exception, ini.WriteInteger("A", "k", 1));
    }

    // A list is saved all at once: a save that fails leaves the old list
    // whole, count included.
    void failedListSaveLeavesTheOldList() {
        const QByteArray old = "[Address]\r\nPost.Count=2\r\nPost.0=a\r\nPost.1=b\r\n";
        writeFile(program_->file("Pirum.ini"), old);
        auto ini = loadedStore();
        TStringList many;
        // Each entry takes at least 29 bytes, 7 for "Post.0=", 20 for the text and 2 for the line
        // end, so 200 of them come to over 5800 bytes, far past the limit of 512.
        for (int i = 0; i < 200; ++i)
            many.Add(QByteArray(20, char('a' + i % 26)));
        // The outcome is noted and checked after the limit is lifted, since QVERIFY inside the
        // lambda would return from the lambda only.
        bool thrown = false;
        withFileSizeLimit(512, [&] {
            try {
                ini->WriteStrings("Address", "Post", many);
            } catch (const Exception&) {
                thrown = true;
            }
        });
        QVERIFY(thrown);
        QCOMPARE(readFile(program_->file("Pirum.ini")), old);
        TStringList back;
        // The same store is asked again, to show that its memory, too, went back to the old list
        // and did not keep the one that failed.
        ini->ReadStrings("Address", "Post", back);
        QCOMPARE(list(back), QByteArrayList({"a", "b"}));
    }

    void refusedItemWritesNothing() {
        const QByteArray old = "[Address]\r\nPost.Count=1\r\nPost.0=a\r\n";
        writeFile(program_->file("Pirum.ini"), old);
        auto ini = loadedStore();
        // The third item holds a line break, which would start a new line in the file. The whole
        // list is refused, and x and y, though valid and earlier in it, are not written either.
        QVERIFY_THROWS_EXCEPTION(
            Exception, ini->WriteStrings("Address", "Post", strings({"x", "y", "two\nlines"})));
        QVERIFY_THROWS_EXCEPTION(Exception, ini->WriteString("Address", "Post.0", "a\rb"));
        // An equals sign in the name would move the border between key and value, so the name is
        // refused just as a line break in a value is.
        QVERIFY_THROWS_EXCEPTION(Exception, ini->WritePosition("Form", "Pos=", Control(1, 2)));
        QCOMPARE(readFile(program_->file("Pirum.ini")), old);
    }

    void groupedSave() {
        auto ini = loadedStore();
        ini->BeginUpdate();
        ini->WriteStrings("Name", "JPName", strings({"a", "b"}));
        ini->WritePosition("Form", "Position", Control(1, 2));
        QVERIFY(!QFile::exists(program_->file("Pirum.ini")));
        TStringList back;
        // Reads inside a group see the held writes, although the disk does not have them yet.
        ini->ReadStrings("Name", "JPName", back);
        QCOMPARE(list(back), QByteArrayList({"a", "b"}));
        ini->EndUpdate();
        QCOMPARE(readFile(program_->file("Pirum.ini")),
                 QByteArray("[Name]\r\nJPName.Count=2\r\nJPName.0=a\r\nJPName.1=b\r\n"
                            "[Form]\r\nPosition.X=1\r\nPosition.Y=2\r\n"));

        ini->BeginUpdate();
        ini->WriteStrings("Name", "JPName", strings({"z"}));
        // Drops the held list and closes the group, so the read below finds the saved a and b
        // again and not z.
        ini->CancelUpdate();
        ini->EndUpdate(); // unmatched after the cancel: nothing
        ini->ReadStrings("Name", "JPName", back);
        QCOMPARE(list(back), QByteArrayList({"a", "b"}));
    }

    void failedGroupLeavesTheFileAndStartsAfresh() {
        const QByteArray old = "[Name]\r\nJPName.Count=1\r\nJPName.0=a\r\n";
        writeFile(program_->file("Pirum.ini"), old);
        auto ini = loadedStore();
        ini->BeginUpdate();
        ini->WritePosition("Form", "Position", Control(1, 2));
        // The 600 bytes alone exceed the limit of 256, so it is EndUpdate() that fails; the writes
        // before it are just held.
        ini->WriteStrings("Name", "JPName", strings({QByteArray(600, 'x')}));
        bool thrown = false;
        withFileSizeLimit(256, [&] {
            try {
                ini->EndUpdate();
            } catch (const Exception&) {
                thrown = true;
            }
        });
        QVERIFY(thrown);
        QCOMPARE(readFile(program_->file("Pirum.ini")), old);
        TStringList back;
        // The failed group is forgotten in memory as well: the old list is back.
        ini->ReadStrings("Name", "JPName", back);
        QCOMPARE(list(back), QByteArrayList({"a"}));
        // The next attempt runs the whole save again.
        ini->BeginUpdate();
        ini->WriteStrings("Name", "JPName", strings({"b"}));
        ini->EndUpdate();
        // There is no [Form] section here: the position held by the failed group was dropped and
        // is not carried into the next save.
        QCOMPARE(readFile(program_->file("Pirum.ini")),
                 QByteArray("[Name]\r\nJPName.Count=1\r\nJPName.0=b\r\n"));
    }

    // Writes held for one path must not end up in another. The first value belongs to Pirum.ini
    // and is dropped when the name changes, so only the second is saved, and only in other.ini.
    void newPathDuringAGroupDropsTheHeldWrites() {
        auto ini = loadedStore();
        ini->BeginUpdate();
        ini->WriteString("A", "k", "old file");
        ini->SetFileName("other.ini");
        ini->WriteString("A", "k", "new file");
        ini->EndUpdate();
        QVERIFY(!QFile::exists(program_->file("Pirum.ini")));
        QCOMPARE(readFile(program_->file("other.ini")), QByteArray("[A]\r\nk=new file\r\n"));
    }

    // Folders that other users can write never hold the settings, and files
    // or links of other users are never followed, read or written. Another
    // user (65534) plants what it can; what it cannot, root hands it.
    void hostileFolders_data() {
        // There are two outcomes. When the program's folder belongs to another user, or others may
        // write to it, the store moves to the config folder and reports no problem. When the
        // folder is the user's own but Pirum.ini in it is another user's, or leads to another
        // user's file, the path stays and both reading and writing are refused with the reason
        // given.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("besideProgram"); // else in the config folder
        QTest::addColumn<QString>("readProblem");
        auto row = [](const char* kind, bool beside, const char* problem = "") {
            QTest::newRow(kind) << kind << beside << QString::fromUtf8(problem);
        };
        row("own private folder", true);
        row("shared sticky folder, a planted file", false);
        row("shared sticky folder, a planted link", false);
        row("group-writable folder", false);
        row("another user's folder, a planted file", false);
        row("another user's file in an own folder", true, "他のユーザーのファイルかリンクです");
        row("another user's link in an own folder", true, "他のユーザーのファイルかリンクです");
        row("own link to another user's file", true, "他のユーザーのファイルかリンクです");
    }
    void hostileFolders() {
        QFETCH(QString, kind);
        QFETCH(bool, besideProgram);
        QFETCH(QString, readProblem);
        if (geteuid() != 0) QSKIP("planting as another user needs root");
        // The config folder is shared by all rows, and the list saved by an earlier one would
        // otherwise be read back here as if it had been planted.
        QFile::remove(configPath("Pirum.ini"));
        QTemporaryDir top;
        // Lets user 65534 pass through to the folders below, which QTemporaryDir's own mode would
        // prevent.
        chmod(QFile::encodeName(top.path()).constData(), 0755);
        const QString folder = top.filePath("prog");
        const QString victim = top.filePath("victim.txt"); // a private file of the user's
        const QByteArray secret = "private\r\n";
        writeFile(victim, secret);
        const QString planted = folder + "/Pirum.ini";
        // Bytes that would show up as the item "planted" if they were read.
        const QByteArray bait = "[Name]\r\nJPName.Count=1\r\nJPName.0=planted\r\n";
        // Within this test the name hides the helper used further up. This one runs a shell script
        // as user and group 65534, without further groups, and returns its exit code.
        auto asNobody = [](const QString& script) {
            return runTool("setpriv",
                           {"--reuid=65534", "--regid=65534", "--clear-groups", "sh", "-c", script})
                .code;
        };
        QDir().mkdir(folder);
        const QByteArray f = QFile::encodeName(folder);
        if (kind.startsWith("shared sticky")) {
            // Anyone may create files here, and the sticky bit keeps users from removing or
            // renaming those of others, as in a common temporary folder.
            chmod(f.constData(), 01777);
            // The line ends of the bait go into the script as the written escapes \r\n, which
            // printf turns back into bytes.
            const QString plant =
                kind.endsWith("file")
                    ? QStringLiteral("printf '%1' > %2 && chmod 666 %2")
                          .arg(QString::fromLatin1(bait).replace("\r\n", "\\r\\n"), planted)
                    : QStringLiteral("ln -s %1 %2").arg(victim, planted);
            QCOMPARE(asNobody(plant), 0);
        } else if (kind == "group-writable folder") {
            // Nothing is planted in this row: that the group may write is enough to send the store
            // elsewhere.
            chmod(f.constData(), 0775);
        } else if (kind.startsWith("another user's folder")) {
            chmod(f.constData(), 0755);
            // The mode 0755 gives nobody but the owner the right to write, so here it is the owner
            // alone that rules the folder out.
            QVERIFY(chown(f.constData(), 65534, 65534) == 0);
            QCOMPARE(asNobody(QStringLiteral("printf 'x=1' > %1").arg(planted)), 0);
        } else {
            chmod(f.constData(), 0700);
            if (kind == "another user's file in an own folder") {
                writeFile(planted, bait);
                // lchown changes the entry itself. In the next case that matters, as chown would
                // follow the link and hand over the victim file instead.
                QVERIFY(lchown(QFile::encodeName(planted).constData(), 65534, 65534) == 0);
            } else if (kind == "another user's link in an own folder") {
                QVERIFY(QFile::link(victim, planted));
                QVERIFY(lchown(QFile::encodeName(planted).constData(), 65534, 65534) == 0);
            } else if (kind == "own link to another user's file") {
                const QString theirs = top.filePath("theirs.ini");
                writeFile(theirs, bait);
                QVERIFY(chown(QFile::encodeName(theirs).constData(), 65534, 65534) == 0);
                QVERIFY(QFile::link(theirs, planted));
            }
        }
        // lstat describes a link and not its target, so the comparison at the end is about the
        // planted entry itself.
        struct stat plantedBefore {};
        const bool hasPlant = lstat(QFile::encodeName(planted).constData(), &plantedBefore) == 0;
        const QByteArray plantedBytes = readFile(planted);

        // The folder must be in its final state by now, because the path is chosen while
        // loadedStore() sets the store up.
        Application->SetExeName(QFile::encodeName(folder + "/pirum"));
        auto ini = loadedStore();
        const QString expected = besideProgram ? planted : configPath("Pirum.ini");
        QCOMPARE(QFile::decodeName(ini->FullPath()), expected);
        QCOMPARE(ini->ReadProblem(),
                 readProblem.isEmpty()
                     ? QString()
                     : u'\u2068' + expected + "\u2069 を読み込めません: " + readProblem);
        TStringList names;
        ini->ReadStrings("Name", "JPName", names);
        QCOMPARE(list(names), QByteArrayList()); // nothing planted is read
        // An empty text stands for a save that went through.
        const QString error = [&] {
            try {
                ini->WriteStrings("Name", "JPName", strings({"mine"}));
            } catch (const Exception& e) {
                return e.Message();
            }
            return QString();
        }();
        if (readProblem.isEmpty()) {
            QCOMPARE(error, QString());
            QVERIFY(readFile(expected).contains("JPName.0=mine\r\n"));
            QCOMPARE(modeOf(expected), mode_t(0600));
        } else {
            // The write gives the same reason as the read, after its own opening words.
            QCOMPARE(error, u'\u2068' + expected + "\u2069 に書き込めません: " + readProblem);
        }
        QCOMPARE(readFile(victim), secret);
        if (hasPlant) {
            // The same inode means that the planted entry was not replaced by a new file of the
            // same name; the bytes show that it was not written to either.
            struct stat after {};
            QCOMPARE(lstat(QFile::encodeName(planted).constData(), &after), 0);
            QCOMPARE(after.st_ino, plantedBefore.st_ino);
            QCOMPARE(readFile(planted), plantedBytes);
        }
    }

    // A throw in the middle of a grouped write closes the group: the writes
    // after it reach the file at once, as outside any group.
    void throwInsideAGroupClosesIt() {
        // Left() still works and Top() throws, so X is already held when the write breaks off.
        // Were it not dropped, a later save would contain Position.X alone.
        class Failing : public Control {
        public:
            Failing() : Control(1, 2) {}
            int Top() const override { throw Exception("no top"); }
        };
        auto ini = loadedStore();
        // WritePosition opens a group of its own for the two numbers and must close it on the way
        // out. If it stayed open, the next write would be held and the file would not appear.
        QVERIFY_THROWS_EXCEPTION(Exception, ini->WritePosition("Form", "Position", Failing()));
        ini->WriteString("A", "k", "v");
        QCOMPARE(readFile(program_->file("Pirum.ini")), QByteArray("[A]\r\nk=v\r\n"));

        // Inside the caller's own group, the throw drops the whole group.
        ini->BeginUpdate();
        ini->WriteString("A", "held", "1");
        QVERIFY_THROWS_EXCEPTION(Exception, ini->WritePosition("Form", "Position", Failing()));
        // This write is on the disk with no EndUpdate(), so the caller's group is closed too, and
        // "held" is gone along with it.
        ini->WriteString("A", "k", "w");
        QCOMPARE(readFile(program_->file("Pirum.ini")), QByteArray("[A]\r\nk=w\r\n"));
    }

    // A read of the file that throws inside a group (here for want of memory)
    // leaves no group open: the next save writes.
    void failedReadInsideAGroupLeavesNoGroupOpen() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer's heap ignores an address-space limit");
#endif
        // Larger than any heap this process may hold free, written a piece at
        // a time.
        const QByteArray head = "[Name]\r\nJPName.Count=1\r\nJPName.0=old\r\n";
        // A piece is 7 bytes times 131072, or 917504 bytes, and 48 of them make 42 MiB. The
        // padding consists of comment lines, so the list itself stays tiny.
        const QByteArray padding = QByteArray("; pad\r\n").repeated(1 << 17);
        const qsizetype size = head.size() + padding.size() * 48;
        {
            QFile f(program_->file("Pirum.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(head);
            for (int i = 0; i < 48; ++i)
                f.write(padding);
        }
        // The lowered limit and the failed allocation stay in a child process and cannot disturb
        // the tests that follow.
        const QByteArray result = inChild([&]() -> QByteArray {
            // Set up before the limit is lowered, so that memory runs out in the read under test
            // and not here.
            auto ini = loadedStore();
            // The data segment may grow by less than the file: the data
            // limit counts every heap, where an address-space limit misses
            // what a heap has reserved already.
            QFile status("/proc/self/status");
            if (!status.open(QIODevice::ReadOnly)) return "<no status>";
            const QByteArray text = status.readAll();
            const qsizetype at = text.indexOf("VmData:");
            // The line holds the label, blanks, a number and a unit. Skipping the 7 characters of
            // "VmData:" and trimming leaves the number as the first part.
            const long dataKiB = text.mid(at + 7, text.indexOf('\n', at) - at - 7)
                                     .trimmed()
                                     .split(' ')
                                     .value(0)
                                     .toLong();
            struct rlimit old {};
            getrlimit(RLIMIT_DATA, &old);
            struct rlimit tight = old;
            // Allows 8 MiB of growth, well below the 42 MiB of the file. Only the soft limit is
            // lowered, because a process without privileges can raise that again but not the hard
            // one.
            tight.rlim_cur = rlim_t(dataKiB + 8192) * 1024;
            setrlimit(RLIMIT_DATA, &tight);
            QByteArray what = "read";
            try {
                TStringList items;
                ini->ReadStrings("Name", "JPName", items);
            } catch (const std::bad_alloc&) {
                what = "out of memory";
            }
            setrlimit(RLIMIT_DATA, &old);
            // With the limit restored the save has the memory it needs. It is made with no
            // EndUpdate(), so it reaches the disk only if the failed read closed its group.
            ini->WriteStrings("Name", "JPName", strings({"new"}));
            return what;
        });
        QCOMPARE(result, QByteArray("out of memory"));
        const QByteArray after = readFile(program_->file("Pirum.ini"));
        QVERIFY(after.startsWith("[Name]\r\nJPName.Count=1\r\nJPName.0=new\r\n"));
        // "new" is as long as "old", so an equal size shows that all of the padding was kept.
        QCOMPARE(after.size(), size);
    }

    // Under fnVer11Mode a text would be stored between corner marks, but the number goes to the
    // file bare and is read back without a fence. A missing key gives the default.
    void integersAreNeverFenced() {
        auto ini = loadedStore(fnVer11Mode);
        ini->WriteInteger("A", "n", -5);
        QCOMPARE(readFile(program_->file("Pirum.ini")), QByteArray("[A]\r\nn=-5\r\n"));
        QCOMPARE(ini->ReadInteger("A", "n", 0), -5);
        QCOMPARE(ini->ReadInteger("A", "missing", 9), 9);
    }
};

// init() and cleanup() go through the global Application, so the TApplication is built before the
// tests run and, being declared before the test object, is destroyed after it.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TApplication application;
    IniGTTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_inigt.moc"
