// The profile file: reading by the profile API's rules, writes that keep every
// other line, all-or-nothing saves, and the integer text rule.
#include "Platform/TApplication.h"
#include "Platform/TIniFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString writeErrorFor(const QString& path) {
    return path + QStringLiteral(" に書き込めません");
}

mode_t modeOf(const QString& path) {
    struct stat st;
    if (stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

QByteArray repeated(char c, int n) {
    return QByteArray(n, c);
}

} // namespace

class IniFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path_;
    int n_ = 0;

    QByteArray pathBytes() const { return QFile::encodeName(path_); }

private slots:
    void init() {
        path_ = dir_.filePath(QStringLiteral("t%1.ini").arg(++n_));
        QFile::remove(path_);
    }

    void read_data() {
        QTest::addColumn<QByteArray>("file"); // null: no file
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("def");
        QTest::addColumn<QByteArray>("expected");
        auto row = [](const char* name, const QByteArray& file, const QByteArray& s,
                      const QByteArray& k, const QByteArray& def, const QByteArray& expected) {
            QTest::newRow(name) << file << s << k << def << expected;
        };
        const QByteArray none;
        row("crlf", "[A]\r\nk=v\r\n", "A", "k", "d", "v");
        row("lf only", "[A]\nk=v\nj=w\n", "A", "j", "d", "w");
        row("cr only", "[A]\rk=v\rj=w", "A", "j", "d", "w");
        row("no final line end", "[A]\r\nk=v", "A", "k", "d", "v");
        row("empty file", "", "A", "k", "d", "d");
        row("missing file", none, "A", "k", "d \t ", "d");
        row("missing section: trailing blanks of default go", "[B]\r\nk=v\r\n", "A", "k", " d  ",
            " d");
        row("missing key", "[A]\r\nj=v\r\n", "A", "k", "", "");
        row("section case", "[Form]\r\nk=v\r\n", "FORM", "k", "d", "v");
        row("key case", "[A]\r\nPosition.X=5\r\n", "a", "position.x", "d", "5");
        row("fullwidth letters not folded", "[\x82\x81]\r\nk=v\r\n", "\x82\x60", "k", "d", "d");
        row("second byte not folded", "[A]\r\n\x83\x41=v\r\n", "A", "\x83\x61", "d", "d");
        row("double-byte key", "[A]\r\n\x83\x41=v\r\n", "A", "\x83\x41", "d", "v");
        row("first duplicate key", "[A]\r\nk=1\r\nK=2\r\n", "A", "k", "d", "1");
        row("first duplicate section", "[A]\r\nx=1\r\n[B]\r\n[a]\r\nk=2\r\n", "A", "k", "d", "d");
        row("value after first =", "[A]\r\nk=a=b\r\n", "A", "k", "d", "a=b");
        row("no byte special in value", "[A]\r\nk=a;b#c[d]\r\n", "A", "k", "d", "a;b#c[d]");
        row("line without = is no key", "[A]\r\nk\r\n", "A", "k", "d", "d");
        row("comment key", "[A]\r\n;k=1\r\n", "A", "k", "d", "d");
        row("blanks trimmed", "[A]\r\nk = \t v w \t \r\n", "A", "k", "d", "v w");
        row("indented lines", "\t[A]\r\n  k  =v\r\n", "A", " k ", "d", "v");
        row("double quotes", "[A]\r\nk=\"v\"\r\n", "A", "k", "d", "v");
        row("single quotes", "[A]\r\nk='v'\r\n", "A", "k", "d", "v");
        row("quotes inside blanks", "[A]\r\nk= ' v ' \r\n", "A", "k", "d", " v ");
        row("mismatched quotes", "[A]\r\nk=\"v'\r\n", "A", "k", "d", "\"v'");
        row("lone quote", "[A]\r\nk=\"\r\n", "A", "k", "d", "\"");
        row("two quotes", "[A]\r\nk=\"\"\r\n", "A", "k", "d", "");
        row("one pair only", "[A]\r\nk=\"\"v\"\"\r\n", "A", "k", "d", "\"v\"");
        row("empty value", "[A]\r\nk=\r\n", "A", "k", "d", "");
        row("header with trailing text", "[A] ; note\r\nk=v\r\n", "A", "k", "d", "v");
        row("name up to last ]", "[a]b]\r\nk=v\r\n", "A]B", "k", "d", "v");
        row("] as a second byte", "[\x83\x5D]\r\nk=v\r\n", "\x83\x5D", "k", "d", "v");
        row("] only as a second byte", "[\x83\x5D\r\nk=v\r\n", "\x83\x5D", "k", "d", "d");
        row("key before any section", "k=v\r\n[A]\r\n", "A", "k", "d", "d");
        row("empty section name", "[]\r\nk=v\r\n", "", "k", "d", "v");
        row("invalid bytes", "[A]\r\nk=\x80\xFF\x81\r\n", "A", "k", "d", "\x80\xFF\x81");
        row("last byte of a character", "[A]\r\nk=abc\x82\xA3\r\n", "A", "k", "d", "abc\x82\xA3");
        row("1500-byte value read whole", "[A]\r\nk=" + repeated('x', 1500) + "\r\n", "A", "k", "d",
            repeated('x', 1500));
        row("very long line", "[A]\r\nk=" + repeated('y', 1 << 20), "A", "k", "d",
            repeated('y', 1 << 20));
    }
    void read() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, def);
        QFETCH(QByteArray, expected);
        if (!file.isNull()) writeFile(path_, file);
        TIniFile ini(pathBytes());
        QCOMPARE(ini.ReadString(section, key, def), expected);
        QCOMPARE(readFile(path_), file.isNull() ? QByteArray() : file); // reading changes nothing
    }

    void write_data() {
        QTest::addColumn<QByteArray>("before");     // null: no file
        QTest::addColumn<QByteArrayList>("writes"); // section, key, value, ...
        QTest::addColumn<QByteArray>("after");
        auto row = [](const char* name, const QByteArray& before, const QByteArrayList& writes,
                      const QByteArray& after) {
            QTest::newRow(name) << before << writes << after;
        };
        row("new file: CR LF, no blank lines", {},
            {"Form", "Position.X", "198", "Form", "Position.Y", "109", "Name", "JPName.Count", "1"},
            "[Form]\r\nPosition.X=198\r\nPosition.Y=109\r\n[Name]\r\nJPName.Count=1\r\n");
        row("empty file", "", {"A", "k", "v"}, "[A]\r\nk=v\r\n");
        row("replace keeps every other line",
            "; top\r\n[A]\r\n\r\nk=old\r\nother=1\r\n# c\r\n\r\n[B]\nx=1\n", {"A", "k", "new"},
            "; top\r\n[A]\r\n\r\nk=new\r\nother=1\r\n# c\r\n\r\n[B]\nx=1\n");
        row("replaced line loses its blanks", "[A]\r\n  K = old \r\nz=1\r\n", {"A", "k", "new"},
            "[A]\r\nK=new\r\nz=1\r\n");
        row("first of duplicates replaced", "[A]\r\nk=1\r\nk=2\r\n", {"A", "k", "3"},
            "[A]\r\nk=3\r\nk=2\r\n");
        row("key spelling of the file kept", "[Form]\r\nPosition.X=1\r\n",
            {"FORM", "position.x", "5"}, "[Form]\r\nPosition.X=5\r\n");
        row("new key after the last key of its section",
            "[A]\r\nk=1\r\n\r\n; end of A\r\n[B]\r\nx=1\r\n", {"A", "n", "2", "A", "m", "3"},
            "[A]\r\nk=1\r\nn=2\r\nm=3\r\n\r\n; end of A\r\n[B]\r\nx=1\r\n");
        row("new key into a section without keys", "[A]\r\n; none\r\n[B]\r\n", {"A", "n", "2"},
            "[A]\r\nn=2\r\n; none\r\n[B]\r\n");
        row("new section at the end", "[A]\r\nk=1\r\n\r\n", {"B", "x", "1"},
            "[A]\r\nk=1\r\n\r\n[B]\r\nx=1\r\n");
        row("last line gains its line end", "[A]\r\nk=1", {"A", "n", "2", "B", "x", "1"},
            "[A]\r\nk=1\r\nn=2\r\n[B]\r\nx=1\r\n");
        row("LF file gets LF lines", "[A]\nk=1\n", {"A", "n", "2", "C", "x", "1"},
            "[A]\nk=1\nn=2\n[C]\nx=1\n");
        row("CR file gets CR lines", "[A]\rk=1\r", {"A", "n", "2"}, "[A]\rk=1\rn=2\r");
        row("mixed line ends kept", "[A]\nk=1\r\nj=2\r", {"A", "k", "9"}, "[A]\nk=9\r\nj=2\r");
        row("value bytes unchanged", {}, {"A", "k", "  a;b=c \"q\" \x82\xA3\x80 "},
            "[A]\r\nk=  a;b=c \"q\" \x82\xA3\x80 \r\n");
        row("names without their blanks", {}, {" A ", "\tk ", "v"}, "[A]\r\nk=v\r\n");
        row("keys before any section stay apart", "k=1\r\n[A]\r\n", {"A", "k", "2"},
            "k=1\r\n[A]\r\nk=2\r\n");
        row("first of duplicate sections", "[A]\r\nx=1\r\n[B]\r\n[A]\r\ny=1\r\n", {"A", "y", "2"},
            "[A]\r\nx=1\r\ny=2\r\n[B]\r\n[A]\r\ny=1\r\n");
        row("same value written again", "[A]\r\nk=1\r\n", {"A", "k", "1", "A", "k", "1"},
            "[A]\r\nk=1\r\n");
    }
    void write() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArrayList, writes);
        QFETCH(QByteArray, after);
        if (!before.isNull()) writeFile(path_, before);
        {
            TIniFile ini(pathBytes());
            for (int i = 0; i + 2 < writes.size(); i += 3) {
                ini.WriteString(writes[i], writes[i + 1], writes[i + 2]);
                QCOMPARE(ini.ReadString(writes[i], writes[i + 1], "?"),
                         ini.ReadString(writes[i], writes[i + 1], "!")); // found, not defaulted
            }
            QCOMPARE(readFile(path_), after);
        }
        // The same writes as one group give the same file.
        if (!before.isNull())
            writeFile(path_, before);
        else
            QFile::remove(path_);
        TIniFile grouped(pathBytes());
        grouped.BeginUpdate();
        for (int i = 0; i + 2 < writes.size(); i += 3)
            grouped.WriteString(writes[i], writes[i + 1], writes[i + 2]);
        grouped.EndUpdate();
        QCOMPARE(readFile(path_), after);
    }

    void readSeesOwnWritesAndOthersChanges() {
        writeFile(path_, "[A]\r\nk=1\r\n");
        TIniFile ini(pathBytes());
        QCOMPARE(ini.ReadString("A", "k", ""), QByteArray("1"));
        ini.WriteString("A", "k", "2");
        QCOMPARE(ini.ReadString("A", "k", ""), QByteArray("2"));
        writeFile(path_, "[A]\r\nk=333\r\n"); // someone else, in place
        QCOMPARE(ini.ReadString("A", "k", ""), QByteArray("333"));
        ini.WriteString("A", "j", "4");
        QCOMPARE(readFile(path_), QByteArray("[A]\r\nk=333\r\nj=4\r\n"));
        QFile::remove(path_);
        QCOMPARE(ini.ReadString("A", "k", "gone"), QByteArray("gone"));
    }

    void updateHoldsWritesUntilEnd() {
        writeFile(path_, "[A]\r\nk=1\r\n");
        TIniFile ini(pathBytes());
        ini.BeginUpdate();
        ini.BeginUpdate();
        ini.WriteString("A", "k", "2");
        ini.WriteInteger("B", "n", 7);
        QCOMPARE(ini.ReadString("A", "k", ""), QByteArray("2"));
        QCOMPARE(ini.ReadInteger("B", "n", 0), 7);
        ini.EndUpdate();
        QCOMPARE(readFile(path_), QByteArray("[A]\r\nk=1\r\n"));
        ini.EndUpdate();
        QCOMPARE(readFile(path_), QByteArray("[A]\r\nk=2\r\n[B]\r\nn=7\r\n"));
        QVERIFY(!ini.Updating());
        ini.EndUpdate(); // unmatched: nothing
    }

    void readsInsideUpdateKeepTheSnapshot() {
        writeFile(path_, "[A]\r\nk=1\r\n");
        TIniFile ini(pathBytes());
        ini.BeginUpdate();
        QCOMPARE(ini.ReadString("A", "k", ""), QByteArray("1"));
        writeFile(path_, "[A]\r\nk=22\r\n");
        QCOMPARE(ini.ReadString("A", "k", ""), QByteArray("1"));
        ini.EndUpdate(); // nothing written, nothing saved
        QCOMPARE(readFile(path_), QByteArray("[A]\r\nk=22\r\n"));
        QCOMPARE(ini.ReadString("A", "k", ""), QByteArray("22"));
    }

    void cancelUpdateDropsWrites() {
        writeFile(path_, "[A]\r\nk=1\r\n");
        TIniFile ini(pathBytes());
        ini.BeginUpdate();
        ini.BeginUpdate();
        ini.WriteString("A", "k", "2");
        ini.CancelUpdate();
        QVERIFY(!ini.Updating());
        ini.EndUpdate(); // the outer one: nothing left to end
        QCOMPARE(readFile(path_), QByteArray("[A]\r\nk=1\r\n"));
        QCOMPARE(ini.ReadString("A", "k", ""), QByteArray("1"));
    }

    // A save that fails after the temporary file was started: the old file
    // stays byte for byte, no temporary is left, the held writes are dropped
    // and the next attempt starts from the file again.
    void failedEndUpdateLeavesTheFile() {
        const QByteArray old = "; keep\r\n[A]\r\nk=1\r\n";
        writeFile(path_, old);
        const QStringList before = QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden);
        TIniFile ini(pathBytes());
        ini.BeginUpdate();
        ini.WriteString("A", "k", repeated('z', 4096));
        QString message;
        withFileSizeLimit(1024, [&] {
            try {
                ini.EndUpdate();
            } catch (const Exception& e) {
                message = e.Message();
            }
        });
        QCOMPARE(message, writeErrorFor(path_));
        QCOMPARE(readFile(path_), old);
        QCOMPARE(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
        QVERIFY(!ini.Updating());
        QCOMPARE(ini.ReadString("A", "k", ""), QByteArray("1"));
        ini.WriteString("A", "j", "2");
        QCOMPARE(readFile(path_), old + "j=2\r\n");
    }

    void failedSingleWriteLeavesTheFile() {
        const QByteArray old = "[A]\r\nk=1\r\n";
        writeFile(path_, old);
        TIniFile ini(pathBytes());
        bool thrown = false;
        withFileSizeLimit(16, [&] {
            try {
                ini.WriteString("A", "k", repeated('z', 100));
            } catch (const Exception& e) {
                thrown = e.Message() == writeErrorFor(path_);
            }
        });
        QVERIFY(thrown);
        QCOMPARE(readFile(path_), old);
        QCOMPARE(ini.ReadString("A", "k", ""), QByteArray("1"));
    }

    void unwritablePaths_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder where the file should be") << "folder";
        QTest::newRow("a missing folder") << "missing";
        QTest::newRow("the folder itself") << "trailing slash";
        QTest::newRow("an empty path") << "empty";
    }
    void unwritablePaths() {
        QFETCH(QString, kind);
        QTemporaryDir here;
        QString path = here.filePath(QStringLiteral("設定.ini"));
        if (kind == "folder") QDir().mkdir(path);
        if (kind == "missing") path = here.filePath(QStringLiteral("none/x.ini"));
        if (kind == "trailing slash") path = here.path() + u'/';
        if (kind == "empty") path.clear();
        const QStringList before = QDir(here.path()).entryList(QDir::AllEntries | QDir::Hidden);
        TIniFile ini(QFile::encodeName(path));
        QCOMPARE(ini.ReadString("A", "k", "d"), QByteArray("d"));
        try {
            ini.WriteString("A", "k", "v");
            QFAIL("no write error");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), writeErrorFor(path));
        }
        QCOMPARE(QDir(here.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
        QCOMPARE(ini.ReadString("A", "k", "d"), QByteArray("d"));
    }

    // A read-only file must fail the write as the profile API does, not be
    // replaced by the rename; an unreadable one must never be overwritten.
    // Root ignores file modes, so this runs as an unprivileged user.
    void readOnlyAndUnreadableFilesForAnUnprivilegedUser() {
        QTemporaryDir here;
        QVERIFY(chmod(QFile::encodeName(here.path()).constData(), 0777) == 0);
        const QString ro = here.filePath("ro.ini");
        const QString hidden = here.filePath("hidden.ini");
        writeFile(ro, "[A]\r\nk=1\r\n");
        writeFile(hidden, "[A]\r\nk=2\r\n");
        chmod(QFile::encodeName(ro).constData(), 0444);
        chmod(QFile::encodeName(hidden).constData(), 0000);

        auto check = [&]() -> int {
            TIniFile a(QFile::encodeName(ro));
            if (a.ReadString("A", "k", "") != "1") return 2;
            try {
                a.WriteString("A", "k", "9");
                return 3;
            } catch (const Exception& e) {
                if (e.Message() != writeErrorFor(ro)) return 4;
            }
            TIniFile b(QFile::encodeName(hidden));
            if (b.ReadString("A", "k", "d") != "d") return 5;
            try {
                b.WriteString("A", "j", "9");
                return 6;
            } catch (const Exception& e) {
                if (e.Message() != writeErrorFor(hidden)) return 7;
            }
            return 0;
        };
        int result;
        if (geteuid() == 0) {
            const pid_t pid = fork();
            QVERIFY(pid >= 0);
            if (pid == 0) {
                if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                    setresuid(65534, 65534, 65534) != 0)
                    _exit(1);
                _exit(check());
            }
            int status = 0;
            waitpid(pid, &status, 0);
            QVERIFY(WIFEXITED(status));
            result = WEXITSTATUS(status);
        } else {
            result = check();
        }
        QCOMPARE(result, 0);
        QCOMPARE(readFile(ro), QByteArray("[A]\r\nk=1\r\n"));
        QVERIFY(QFile::exists(hidden));
        chmod(QFile::encodeName(hidden).constData(), 0600);
        QCOMPARE(readFile(hidden), QByteArray("[A]\r\nk=2\r\n"));
        QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void newFileIsOwnerOnlyAndModesAreKept() {
        TIniFile ini(pathBytes());
        ini.WriteString("A", "k", "1");
        QCOMPARE(modeOf(path_), mode_t(0600));
        chmod(pathBytes().constData(), 0644);
        ini.WriteString("A", "k", "2");
        QCOMPARE(modeOf(path_), mode_t(0644));
        QCOMPARE(readFile(path_), QByteArray("[A]\r\nk=2\r\n"));
    }

    void writesThroughASymbolicLink() {
        const QString target = dir_.filePath("real.ini");
        writeFile(target, "[A]\r\nk=1\r\n");
        QVERIFY(QFile::link(target, path_));
        TIniFile ini(pathBytes());
        ini.WriteString("A", "k", "2");
        QVERIFY(QFileInfo(path_).isSymLink());
        QCOMPARE(readFile(target), QByteArray("[A]\r\nk=2\r\n"));
    }

    void entriesThatWouldBreakTheFileAreRefused_data() {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("LF in value") << QByteArray("A") << QByteArray("k") << QByteArray("a\nb");
        QTest::newRow("CR in value") << QByteArray("A") << QByteArray("k") << QByteArray("a\r");
        QTest::newRow("LF in key") << QByteArray("A") << QByteArray("k\n") << QByteArray("v");
        QTest::newRow("CR in section") << QByteArray("A\r") << QByteArray("k") << QByteArray("v");
        QTest::newRow("= in key") << QByteArray("A") << QByteArray("a=b") << QByteArray("v");
        QTest::newRow("key like a header")
            << QByteArray("A") << QByteArray(" [B]") << QByteArray("v");
        // "]" after a first byte would be the second byte of a character.
        QTest::newRow("section ending inside a character")
            << QByteArray("a\xFC ") << QByteArray("k") << QByteArray("v");
    }
    void entriesThatWouldBreakTheFileAreRefused() {
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        const QByteArray old = "[A]\r\nk=1\r\n";
        writeFile(path_, old);
        TIniFile ini(pathBytes());
        ini.BeginUpdate();
        ini.WriteString("A", "j", "2");
        QVERIFY_THROWS_EXCEPTION(Exception, ini.WriteString(section, key, value));
        try {
            ini.WriteString(section, key, value);
        } catch (const Exception& e) {
            QVERIFY(!e.Message().isEmpty());
            QVERIFY(!e.Message().contains(u'\n'));
        }
        ini.EndUpdate(); // the group goes on without the refused entry
        QCOMPARE(readFile(path_), old + "j=2\r\n");
        QVERIFY_THROWS_EXCEPTION(Exception, ini.WriteString(section, key, value));
        QCOMPARE(readFile(path_), old + "j=2\r\n");
    }

    void integerRule_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("expected"); // -7 stands for the default
        auto row = [](const QByteArray& text, int expected) {
            QTest::newRow(text.isEmpty() ? "empty" : text.constData()) << text << expected;
        };
        const int def = -7;
        row("42", 42);
        row("+42", 42);
        row("042", 42);
        row("   42", 42);
        row("0", 0);
        row("-0", 0);
        row("$1F", 31);
        row("$1f", 31);
        row("0x1F", 31);
        row("0X1f", 31);
        row(" $1F", 31);
        row("$000000001F", 31);
        row("0x0", 0);
        row("$FFFFFFFF", -1);
        row("$80000000", INT_MIN);
        row("$7FFFFFFF", INT_MAX);
        row("2147483647", INT_MAX);
        row("-2147483648", INT_MIN);
        row("2147483648", def);
        row("-2147483649", def);
        row("99999999999999999999", def);
        row("$100000000", def);
        row("-$1", def);
        row("+$1", def);
        row("$", def);
        row("0x", def);
        row("0x-1", def);
        row(" 0x1F", def);
        row("1e3", def);
        row("4 2", def);
        row("42 ", def);
        row("\t42", def);
        row("+", def);
        row("-", def);
        row("--1", def);
        row("x1", def);
        row("", def);
        row("\xEF\xBC\x91", def); // a full-width digit
    }
    void integerRule() {
        QFETCH(QByteArray, text);
        QFETCH(int, expected);
        QCOMPARE(TIniFile::StrToInt(text).value_or(-7), expected);
        // Through the file: the value's blanks and quotes go first.
        writeFile(path_, "[A]\r\nk=\"" + text + "\"\r\n");
        TIniFile ini(pathBytes());
        QCOMPARE(ini.ReadInteger("A", "k", -7), expected);
    }

    void integersWritten_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("zero") << 0 << QByteArray("n=0");
        QTest::newRow("negative") << -15 << QByteArray("n=-15");
        QTest::newRow("min") << INT_MIN << QByteArray("n=-2147483648");
        QTest::newRow("max") << INT_MAX << QByteArray("n=2147483647");
    }
    void integersWritten() {
        QFETCH(int, value);
        QFETCH(QByteArray, line);
        TIniFile ini(pathBytes());
        ini.WriteInteger("A", "n", value);
        QCOMPARE(readFile(path_), "[A]\r\n" + line + "\r\n");
        QCOMPARE(ini.ReadInteger("A", "n", 1), value);
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TApplication application;
    IniFileTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_inifile.moc"
