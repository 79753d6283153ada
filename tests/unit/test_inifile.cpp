// The profile file: reading by the profile API's rules, writes that keep every
// other line, all-or-nothing saves, and the integer text rule.
#include "Platform/Profile/NameIndex.h"
#include "Platform/Profile/TIniFile.h"
#include "Platform/Vcl/TApplication.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The path stands apart from the sentence: between U+2068 and U+2069.
QString writeErrorFor(const QString& path, const QString& reason) {
    // The store's whole message is compared with this text, so a change of wording or of either
    // isolate character on one side alone fails every test that expects a write error. A path p
    // with reason r gives U+2068, p, U+2069, the fixed phrase, then r.
    return u'\u2068' + path + QStringLiteral("\u2069 に書き込めません: ") + reason;
}

// The reason expected when the process hits its own file size limit, as under withFileSizeLimit.
// Files beyond TIniFile::MaxFileSize get other texts, which name 64 MiB.
const QString fileTooLarge = QStringLiteral("ファイルが大きすぎます");

// The message of the write error that `write` raises, or "<none>".
QString writeErrorOf(const std::function<void()>& write) {
    // Only an Exception counts as a write error. Anything else that is thrown goes on to the
    // caller, so a fault of another kind isn't taken for a refused save.
    try {
        write();
    } catch (const Exception& e) {
        return e.Message();
    }
    // Expected errors begin with U+2068, so this text can't be mistaken for one of them.
    return QStringLiteral("<none>");
}

// Follows links, so for a link this is the mode of the file it points to. The mask drops the file
// type: a regular file's 0100600 comes back as 0600. A file that can't be looked at gives 0, which
// differs from all the modes the tests expect.
mode_t modeOf(const QString& path) {
    struct stat st;
    if (stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

QByteArray repeated(char c, int n) {
    return QByteArray(n, c);
}

// A literal with every byte, NULs included.
template <size_t N> QByteArray bytes(const char (&s)[N]) {
    // N counts the NUL that ends the literal, so "v\0" has N = 3 and gives two bytes. Building a
    // QByteArray from the bare pointer would stop at the first NUL and lose the rest.
    return QByteArray(s, qsizetype(N - 1));
}

// Follows links, like modeOf. The struct starts zeroed, so a failed call doesn't hand
// uninitialised memory to the comparisons of inode and time.
struct stat statOf(const QString& path) {
    struct stat st {};
    stat(QFile::encodeName(path).constData(), &st);
    return st;
}

} // namespace

// Each test slot works on its own path in one temporary folder, and a slot named with _data
// supplies the rows for the slot of the same name without it. The folder lives as long as the
// fixture and gathers the files of earlier tests, so a test that checks for leftovers compares
// listings from before and after, or uses a folder of its own.
class IniFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Set by init before each row. Rows that need a missing file rely on nothing being there until
    // the test writes it.
    QString path_;
    // Counts rows, not test functions: the first row run gets t1.ini, the next t2.ini, and so on,
    // so no row meets the file of another.
    int n_ = 0;

    // TIniFile and the system calls take the path as bytes in the file system's encoding. It is
    // worked out from path_ at each call, so it can't lag behind init.
    QByteArray pathBytes() const { return QFile::encodeName(path_); }

private slots:
    // Qt Test calls this before each row of a data-driven test as well as before each plain test.
    void init() {
        path_ = dir_.filePath(QStringLiteral("t%1.ini").arg(++n_));
        QFile::remove(path_);
    }

    // The file column tells null from empty: a null array means that no file is written, while ""
    // writes a file of no bytes. Section, key and default are passed to ReadString as they stand,
    // blanks included, since several rows test how the store trims them.
    void read_data() {
        QTest::addColumn<QByteArray>("file"); // null: no file
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("def");
        QTest::addColumn<QByteArray>("expected");
        // The values must be streamed in the order and with the exact types of the columns above.
        // A plain literal turned into a QByteArray ends at its first NUL, so rows with NUL bytes
        // go through bytes().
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
        // The default is cleaned too, even without a file: "d \t " comes back as "d". The next row
        // shows that only its trailing blanks go, since " d  " keeps its first space.
        row("missing file", none, "A", "k", "d \t ", "d");
        row("missing section: trailing blanks of default go", "[B]\r\nk=v\r\n", "A", "k", " d  ",
            " d");
        row("missing key", "[A]\r\nj=v\r\n", "A", "k", "", "");
        row("section case", "[Form]\r\nk=v\r\n", "FORM", "k", "d", "v");
        row("key case", "[A]\r\nPosition.X=5\r\n", "a", "position.x", "d", "5");
        // Letter case is ignored for ASCII letters alone. In the next row 0x41 and 0x61 would be
        // "A" and "a" by themselves, but here each is the second byte of a two-byte character, so
        // folding byte by byte would wrongly join two different keys.
        row("fullwidth letters not folded", "[\x82\x81]\r\nk=v\r\n", "\x82\x60", "k", "d", "d");
        row("second byte not folded", "[A]\r\n\x83\x41=v\r\n", "A", "\x83\x61", "d", "d");
        row("double-byte key", "[A]\r\n\x83\x41=v\r\n", "A", "\x83\x41", "d", "v");
        row("first duplicate key", "[A]\r\nk=1\r\nK=2\r\n", "A", "k", "d", "1");
        // The lookup settles on the first section of that name. It doesn't go on to [a] when the
        // key is missing there, so k=2 stays out of reach and the default is returned.
        row("first duplicate section", "[A]\r\nx=1\r\n[B]\r\n[a]\r\nk=2\r\n", "A", "k", "d", "d");
        row("value after first =", "[A]\r\nk=a=b\r\n", "A", "k", "d", "a=b");
        row("no byte special in value", "[A]\r\nk=a;b#c[d]\r\n", "A", "k", "d", "a;b#c[d]");
        row("line without = is no key", "[A]\r\nk\r\n", "A", "k", "d", "d");
        row("comment key", "[A]\r\n;k=1\r\n", "A", "k", "d", "d");
        row("blanks trimmed", "[A]\r\nk = \t v w \t \r\n", "A", "k", "d", "v w");
        // Blanks go from the name asked for as well as from the names in the file: " k " finds the
        // line "  k  =v".
        row("indented lines", "\t[A]\r\n  k  =v\r\n", "A", " k ", "d", "v");
        row("double quotes", "[A]\r\nk=\"v\"\r\n", "A", "k", "d", "v");
        row("single quotes", "[A]\r\nk='v'\r\n", "A", "k", "d", "v");
        // The order matters: the blanks around the value go first, then one pair of quotes, and
        // the blanks inside the quotes stay. So = ' v ' gives " v " with both its spaces.
        row("quotes inside blanks", "[A]\r\nk= ' v ' \r\n", "A", "k", "d", " v ");
        row("mismatched quotes", "[A]\r\nk=\"v'\r\n", "A", "k", "d", "\"v'");
        // One quote is both the first and the last byte of the value, yet it isn't a pair. Taking
        // quotes off needs at least two bytes, as the next row shows with an empty result.
        row("lone quote", "[A]\r\nk=\"\r\n", "A", "k", "d", "\"");
        row("two quotes", "[A]\r\nk=\"\"\r\n", "A", "k", "d", "");
        row("one pair only", "[A]\r\nk=\"\"v\"\"\r\n", "A", "k", "d", "\"v\"");
        row("empty value", "[A]\r\nk=\r\n", "A", "k", "d", "");
        row("header with trailing text", "[A] ; note\r\nk=v\r\n", "A", "k", "d", "v");
        // The name runs to the last "]" of the line, so [a]b] is the section "a]b". That bracket
        // must be a character by itself: two rows down, 0x5D is only the second byte of a
        // character, the header has no end, and the key below it belongs to no section.
        row("name up to last ]", "[a]b]\r\nk=v\r\n", "A]B", "k", "d", "v");
        row("] as a second byte", "[\x83\x5D]\r\nk=v\r\n", "\x83\x5D", "k", "d", "v");
        row("] only as a second byte", "[\x83\x5D\r\nk=v\r\n", "\x83\x5D", "k", "d", "d");
        row("key before any section", "k=v\r\n[A]\r\n", "A", "k", "d", "d");
        row("empty section name", "[]\r\nk=v\r\n", "", "k", "d", "v");
        // Bytes that form no valid character pass through unchanged. The last one, 0x81, could
        // begin a two-byte character, but it must not swallow the CR after it, or the line end
        // would be lost.
        row("invalid bytes", "[A]\r\nk=\x80\xFF\x81\r\n", "A", "k", "d", "\x80\xFF\x81");
        row("last byte of a character", "[A]\r\nk=abc\x82\xA3\r\n", "A", "k", "d", "abc\x82\xA3");
        row("1500-byte value read whole", "[A]\r\nk=" + repeated('x', 1500) + "\r\n", "A", "k", "d",
            repeated('x', 1500));
        // 1 << 20 is 1048576 bytes on one line with no line end, so a fixed buffer for lines or
        // values would show up here as a cut value.
        row("very long line", "[A]\r\nk=" + repeated('y', 1 << 20), "A", "k", "d",
            repeated('y', 1 << 20));
        row("blanks inside the brackets", "[ A\t]\r\nk=v\r\n", "A", "k", "d", "v");
        row("looked up with blanks too", "[ Form ]\r\nk=v\r\n", " form", "k", "d", "v");
        // The bytes 0x0B, 0x0C and 0x1A count as blanks at the ends of values, keys and section
        // names, just as space and tab do.
        row("control blanks around a value", "[A]\r\nk=\x0B v \x0C\x1A\r\n", "A", "k", "d", "v");
        row("control blanks around a key", "[A]\r\n\x1A k\x0C=v\r\n", "A", "k", "d", "v");
        // The literal is split because a hex escape takes in all hex digits that follow: "\x0CA"
        // would be one escape, not 0x0C and then "A". The row with 0x0B before "b" is split for
        // the same reason.
        row("control blanks inside the brackets",
            "[\x0C"
            "A\x1A]\r\nk=v\r\n",
            "A", "k", "d", "v");
        row("end-of-file mark after the last value", "[A]\r\nk=v\x1A", "A", "k", "d", "v");
        row("control blanks inside a value stay",
            "[A]\r\nk=a\x0B"
            "b\r\n",
            "A", "k", "d",
            "a\x0B"
            "b");
        // A NUL is a byte of the value like any other (a file edited by hand).
        row("NUL inside a value", bytes("[A]\r\nk=ab\0cd\r\n"), "A", "k", "d", bytes("ab\0cd"));
        row("NUL between blanks", bytes("[A]\r\nk= a \0 b\r\n"), "A", "k", "d", bytes("a \0 b"));
        // The value's first and last bytes are both double quotes, so that pair goes, and the
        // quote and the NUL between them stay. A comparison that stopped at the NUL would see only
        // "v" in quotes.
        row("NUL after a quoted value", bytes("[A]\r\nk=\"v\"\0x\"\r\n"), "A", "k", "d",
            bytes("v\"\0x"));
        row("NUL first", bytes("[A]\r\nk=\0v\r\nj=w\r\n"), "A", "k", "d", bytes("\0v"));
        row("NUL last", bytes("[A]\r\nk=v\0\r\n"), "A", "k", "d", bytes("v\0"));
        // A default goes through the same removal of one quote pair as a value from the file. With
        // trailing blanks after the closing quote, as two rows down, the blanks go first and the
        // quotes are found after that.
        row("quoted default", "[A]\r\n", "A", "k", "\"d e\"", "d e");
        row("single-quoted default", none, "A", "k", "'d'", "d");
        row("quoted default with trailing blanks", none, "A", "k", "\" d \" \t", " d ");
        row("default: one pair only", none, "A", "k", "''d''", "'d'");
        row("default: mismatched quotes", none, "A", "k", "\"d'", "\"d'");
        row("default: a lone quote", none, "A", "k", "\"", "\"");
        row("UTF-8 byte-order mark", "\xEF\xBB\xBF[A]\r\nk=v\r\n", "A", "k", "d", "v");
        row("byte-order mark, blanks, header", "\xEF\xBB\xBF [A]\r\nk=v\r\n", "A", "k", "d", "v");
        // The mark is skipped only as the first bytes of the file. Further down, its bytes stand
        // before the "[", so the line is no header and k stays in [B].
        row("byte-order mark only at the start", "[B]\r\n\xEF\xBB\xBF[A]\r\nk=v\r\n", "A", "k", "d",
            "d");
        row("headers after CR ends and blanks", "[A]\rk=1\r \t[B]\rj=w\r", "B", "j", "d", "w");
        // A header must be the first thing on its line after blanks. Here the line is the key x
        // with the value "1 [B]", so [B] doesn't exist and j still belongs to [A].
        row("a [ inside a line starts no section", "[A]\r\nx=1 [B]\r\nj=w\r\n", "B", "j", "d", "d");
        row("the key after such a line stays in its section", "[A]\r\nx=1 [B]\r\nj=w\r\n", "A", "j",
            "d", "w");
    }
    // One lookup through a fresh store for each row, then a check that the file's bytes are
    // unchanged. The store is created after the file is written, so it starts from that content.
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

    // The writes column is a flat list of triples, and write() applies it twice: as single saves
    // and as one group. Each row's result must therefore hold for both ways.
    void write_data() {
        QTest::addColumn<QByteArray>("before");     // null: no file
        QTest::addColumn<QByteArrayList>("writes"); // section, key, value, ...
        QTest::addColumn<QByteArray>("after");
        auto row = [](const char* name, const QByteArray& before, const QByteArrayList& writes,
                      const QByteArray& after) {
            QTest::newRow(name) << before << writes << after;
        };
        // The {} makes a null array, so this row starts without a file. With no line end to copy
        // from, new lines get CR LF.
        row("new file: CR LF, no blank lines", {},
            {"Form", "Position.X", "198", "Form", "Position.Y", "109", "Name", "JPName.Count", "1"},
            "[Form]\r\nPosition.X=198\r\nPosition.Y=109\r\n[Name]\r\nJPName.Count=1\r\n");
        row("empty file", "", {"A", "k", "v"}, "[A]\r\nk=v\r\n");
        row("replace keeps every other line",
            "; top\r\n[A]\r\n\r\nk=old\r\nother=1\r\n# c\r\n\r\n[B]\nx=1\n", {"A", "k", "new"},
            "; top\r\n[A]\r\n\r\nk=new\r\nother=1\r\n# c\r\n\r\n[B]\nx=1\n");
        // A line that changes is written anew as key=value with the key as the file spells it: "
        // K = old " becomes "K=new". Its indentation and the blanks around "=" are not kept.
        row("replaced line loses its blanks", "[A]\r\n  K = old \r\nz=1\r\n", {"A", "k", "new"},
            "[A]\r\nK=new\r\nz=1\r\n");
        row("first of duplicates replaced", "[A]\r\nk=1\r\nk=2\r\n", {"A", "k", "3"},
            "[A]\r\nk=3\r\nk=2\r\n");
        // Two rules meet here. The write to k changes the first k line, since that is the one a
        // read finds, while the new key n goes after the last key line of the section, duplicates
        // included, so it follows K=3.
        row("new key right after a later duplicate", "[A]\r\nk=1\r\n; c\r\nk=2\r\nK=3\r\n; end\r\n",
            {"A", "n", "2", "A", "k", "4"}, "[A]\r\nk=4\r\n; c\r\nk=2\r\nK=3\r\nn=2\r\n; end\r\n");
        row("key spelling of the file kept", "[Form]\r\nPosition.X=1\r\n",
            {"FORM", "position.x", "5"}, "[Form]\r\nPosition.X=5\r\n");
        // The new key goes after the last key line, not just before the next header, so the blank
        // line and the closing comment stay at the section's end. The second new key follows the
        // first.
        row("new key after the last key of its section",
            "[A]\r\nk=1\r\n\r\n; end of A\r\n[B]\r\nx=1\r\n", {"A", "n", "2", "A", "m", "3"},
            "[A]\r\nk=1\r\nn=2\r\nm=3\r\n\r\n; end of A\r\n[B]\r\nx=1\r\n");
        // With no key line to follow, the new key goes right below the header, above the comment.
        row("new key into a section without keys", "[A]\r\n; none\r\n[B]\r\n", {"A", "n", "2"},
            "[A]\r\nn=2\r\n; none\r\n[B]\r\n");
        row("new section at the end", "[A]\r\nk=1\r\n\r\n", {"B", "x", "1"},
            "[A]\r\nk=1\r\n\r\n[B]\r\nx=1\r\n");
        // The unfinished line k=1 must get a line end before anything follows it, or the result
        // would be "k=1n=2", one key with a wrong value.
        row("last line gains its line end", "[A]\r\nk=1", {"A", "n", "2", "B", "x", "1"},
            "[A]\r\nk=1\r\nn=2\r\n[B]\r\nx=1\r\n");
        row("LF file gets LF lines", "[A]\nk=1\n", {"A", "n", "2", "C", "x", "1"},
            "[A]\nk=1\nn=2\n[C]\nx=1\n");
        row("CR file gets CR lines", "[A]\rk=1\r", {"A", "n", "2"}, "[A]\rk=1\rn=2\r");
        // A replaced line keeps the line end it had, here CR LF, even where its neighbours end in
        // LF or CR.
        row("mixed line ends kept", "[A]\nk=1\r\nj=2\r", {"A", "k", "9"}, "[A]\nk=9\r\nj=2\r");
        row("value bytes unchanged", {}, {"A", "k", "  a;b=c \"q\" \x82\xA3\x80 "},
            "[A]\r\nk=  a;b=c \"q\" \x82\xA3\x80 \r\n");
        row("names without their blanks", {}, {" A ", "\tk ", "v"}, "[A]\r\nk=v\r\n");
        row("keys before any section stay apart", "k=1\r\n[A]\r\n", {"A", "k", "2"},
            "k=1\r\n[A]\r\nk=2\r\n");
        // The y in the second [A] isn't seen, so y counts as a new key of the first [A]. A read
        // afterwards finds y=2, because it too looks in the first section alone.
        row("first of duplicate sections", "[A]\r\nx=1\r\n[B]\r\n[A]\r\ny=1\r\n", {"A", "y", "2"},
            "[A]\r\nx=1\r\ny=2\r\n[B]\r\n[A]\r\ny=1\r\n");
        row("duplicate section right after its first", "[A]\r\nx=1\r\n[a]\r\ny=1\r\n; end\r\n",
            {"A", "y", "2", "A", "z", "3"}, "[A]\r\nx=1\r\ny=2\r\nz=3\r\n[a]\r\ny=1\r\n; end\r\n");
        row("same value written again", "[A]\r\nk=1\r\n", {"A", "k", "1", "A", "k", "1"},
            "[A]\r\nk=1\r\n");
        // The line already reads as "v w", so it stays untouched, tab, blanks and all. The second
        // write, to j, does cause a save and shows that the k line comes through it unchanged.
        row("the value a line has leaves it", "[A]\r\n K =\tv w \r\nj=1\r\n",
            {"A", "k", "v w", "A", "j", "2"}, "[A]\r\n K =\tv w \r\nj=2\r\n");
        // Blanks at the ends don't count in the comparison of old and new: " v" in the file and "v
        // " as written both come down to "v".
        row("the same value with other blanks", "[A]\r\nk= v\r\nj=1\r\n",
            {"A", "k", "v  ", "A", "j", "2"}, "[A]\r\nk= v\r\nj=2\r\n");
        // Quotes do count in that comparison. The line reads as v either way, but its text differs
        // from the text to be written, so it is replaced.
        row("quotes are part of what is written", "[A]\r\nk=\"v\"\r\n", {"A", "k", "v"},
            "[A]\r\nk=v\r\n");
        // The comparison must go by length and not stop at a NUL: up to that byte both values are
        // "v", and the line would wrongly be left as it was.
        row("a value with a NUL differs from one without", bytes("[A]\r\nk=v\0x\r\n"),
            {"A", "k", "v"}, "[A]\r\nk=v\r\n");
        row("section with blanks in its brackets", "[ A ]\r\nk=1\r\n",
            {"a", "k", "2", "A", "n", "3"}, "[ A ]\r\nk=2\r\nn=3\r\n");
        row("byte-order mark kept", "\xEF\xBB\xBF[A]\r\nk=1\r\n", {"A", "k", "2"},
            "\xEF\xBB\xBF[A]\r\nk=2\r\n");
        // The write goes to [C] and nothing asks for [B], yet the last line of [B] has to get its
        // line end before the new header follows.
        row("a last section never read gains its line end", "[A]\r\nk=1\r\n[B]\r\nx=1",
            {"C", "y", "2"}, "[A]\r\nk=1\r\n[B]\r\nx=1\r\n[C]\r\ny=2\r\n");
        row("a file without sections gains its line end", "; only\r\n; note", {"A", "k", "v"},
            "; only\r\n; note\r\n[A]\r\nk=v\r\n");
        // The line changed in place keeps its CR. The new line n=3 gets LF, as the file's first
        // line has, though the lines before it end in CR. The unfinished last line stays
        // unfinished, since nothing is put after it.
        row("a middle section written, the others never read",
            "; top\n[A]\r\na=1\r\n[B]\rb=1\r[C]\nc=1", {"B", "b", "2", "B", "n", "3"},
            "; top\n[A]\r\na=1\r\n[B]\rb=2\rn=3\n[C]\nc=1");
    }

    // Writing back what a hand-edited file holds does not save at all: the
    // file keeps its bytes and its inode, single writes and a group alike.
    void sameValuesLeaveTheFileAlone() {
        // Each entry is laid out in a way the store wouldn't write itself: indented, with blanks
        // or control bytes around the value, and with mixed line ends. If just one of them were
        // rewritten, the bytes would differ.
        const QByteArray edited = "; mine\n[ Form ]\n Position.X = 12 \r\n\tPosition.Y=\x0B-3\n"
                                  "\n[Name]\nJPName.Count =1\nJPName.0= 山田\x1A\n";
        writeFile(path_, edited);
        const struct stat before = statOf(path_);
        TIniFile ini(pathBytes());
        // Outside a group a write saves at once, so this line tests the single write and the group
        // below tests the save in EndUpdate.
        ini.WriteInteger("Form", "Position.X", 12);
        ini.BeginUpdate();
        ini.WriteInteger("Form", "Position.Y", -3);
        ini.WriteInteger("Name", "JPName.Count", 1);
        ini.WriteString("Name", "JPName.0", "山田");
        ini.EndUpdate();
        QCOMPARE(readFile(path_), edited);
        const struct stat after = statOf(path_);
        // The inode shows that no new file was put in place of the old one, and the modification
        // time shows that the same bytes weren't written into it again.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    }
    // Runs each row twice from the same start, first with a save for each write and then with one
    // save for the group. Both must end in the same bytes, so the result can't depend on the text
    // being loaded again between writes.
    void write() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArrayList, writes);
        QFETCH(QByteArray, after);
        if (!before.isNull()) writeFile(path_, before);
        {
            TIniFile ini(pathBytes());
            // Takes whole triples only. The index moves by three, and i + 2 must still be inside
            // the list.
            for (int i = 0; i + 2 < writes.size(); i += 3) {
                ini.WriteString(writes[i], writes[i + 1], writes[i + 2]);
                // Reads with two different defaults: a key that is missing would give "?" and "!"
                // and fail. The value isn't compared with what was written, since a read may take
                // off blanks and quotes that the write put in the file.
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

    // A key taken out goes with its line end; every other line stays, and
    // keys written afterwards go where a new key always goes.
    void deleteKey_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArrayList>("changes"); // section, key, value (null: delete), ...
        QTest::addColumn<QByteArray>("after");
        // A null value marks a key to take out, which is not the same as writing an empty value.
        const QByteArray out; // null
        auto row = [](const char* name, const QByteArray& before, const QByteArrayList& changes,
                      const QByteArray& after) {
            QTest::newRow(name) << before << changes << after;
        };
        row("a key between others", "[A]\r\nk=1\r\nj=2\r\nz=3\r\n", {"A", "j", out},
            "[A]\r\nk=1\r\nz=3\r\n");
        // The whole line goes, and the line before it keeps its own line end. The file then ends
        // in CR LF although it didn't before.
        row("the last line, without a line end", "[A]\r\nk=1\r\nj=2", {"A", "j", out},
            "[A]\r\nk=1\r\n");
        row("keys of a list from its end", "[L]\r\nL.Count=1\r\nL.0=a\r\nL.1=b\r\nL.2=c\r\n[M]\r\n",
            {"L", "L.2", out, "L", "L.1", out}, "[L]\r\nL.Count=1\r\nL.0=a\r\n[M]\r\n");
        row("blanks and letter case as a read takes them", "[A]\n  K = 1 \nj=2\n", {"a", "k", out},
            "[A]\nj=2\n");
        // The old place isn't remembered: k comes back after j=2, the last key left, and ahead of
        // the closing comment.
        row("taken out and written again", "[A]\r\nk=1\r\nj=2\r\n; end\r\n",
            {"A", "k", out, "A", "k", "5"}, "[A]\r\nj=2\r\nk=5\r\n; end\r\n");
        // The line that lacked a line end is gone when n is added, so the new line follows k=1
        // directly, with no extra line end between them.
        row("a new key after the last one taken out", "[A]\r\nk=1\r\nj=2",
            {"A", "j", out, "A", "n", "3"}, "[A]\r\nk=1\r\nn=3\r\n");
        row("a new section after the file's last line taken out", "[A]\r\nk=1\r\nj=2",
            {"A", "j", out, "B", "x", "1"}, "[A]\r\nk=1\r\n[B]\r\nx=1\r\n");
        row("a section never read before", "[A]\r\na=1\r\n[B]\rb=1\rc=2\r[C]\nc=1", {"B", "b", out},
            "[A]\r\na=1\r\n[B]\rc=2\r[C]\nc=1");
        // Taking out what isn't there isn't an error and causes no save, which deleteKey() checks
        // by the inode because before and after are equal.
        row("no such key or section", "[A]\r\nk=1\r\n", {"A", "q", out, "Q", "k", out},
            "[A]\r\nk=1\r\n");
    }
    // Applies the changes one by one, each with its own save, and looks the key up after each
    // removal. No row here has a second line for a key it takes out, so the default must come back
    // at once.
    void deleteKey() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArrayList, changes);
        QFETCH(QByteArray, after);
        writeFile(path_, before);
        const struct stat untouched = statOf(path_);
        TIniFile ini(pathBytes());
        for (int i = 0; i + 2 < changes.size(); i += 3) {
            if (changes[i + 2].isNull()) {
                ini.DeleteKey(changes[i], changes[i + 1]);
                QCOMPARE(ini.ReadString(changes[i], changes[i + 1], "gone"), QByteArray("gone"));
            } else {
                ini.WriteString(changes[i], changes[i + 1], changes[i + 2]);
            }
        }
        QCOMPARE(readFile(path_), after);
        // With equal content only the inode can tell a file left alone from one replaced by a copy
        // of itself.
        if (before == after) QCOMPARE(statOf(path_).st_ino, untouched.st_ino);
        // Read again from the disk, the file says the same.
        TIniFile again(pathBytes());
        for (int i = 0; i + 2 < changes.size(); i += 3)
            QCOMPARE(again.ReadString(changes[i], changes[i + 1], "gone"),
                     ini.ReadString(changes[i], changes[i + 1], "gone"));
    }

    // A key taken out leaves no line behind, and every other line as it was.
    void removeKey_data() {
        QTest::addColumn<QByteArray>("before");  // null: no file
        QTest::addColumn<QByteArrayList>("ops"); // section, key, value (null: take it out), ...
        QTest::addColumn<QByteArray>("after");
        const QByteArray out;
        auto row = [](const char* name, const QByteArray& before, const QByteArrayList& ops,
                      const QByteArray& after) { QTest::newRow(name) << before << ops << after; };
        row("a key between others", "[A]\r\nk=1\r\nj=2\r\nl=3\r\n[B]\r\nj=9\r\n", {"A", "j", out},
            "[A]\r\nk=1\r\nl=3\r\n[B]\r\nj=9\r\n");
        row("letter case of the key aside", "[A]\nKey=1\nj=2\n", {"a", "KEY", out}, "[A]\nj=2\n");
        row("the last line, without its line end", "[A]\r\nk=1\r\nj=2", {"A", "j", out},
            "[A]\r\nk=1\r\n");
        row("a new key after the keys taken out", "[A]\r\nk=1\r\nj=2\r\n; end\r\n[B]\r\n",
            {"A", "j", out, "A", "k", out, "A", "n", "3"}, "[A]\r\nn=3\r\n; end\r\n[B]\r\n");
        row("taken out and written again", "[A]\r\nk=1\r\nj=2\r\n", {"A", "k", out, "A", "k", "5"},
            "[A]\r\nj=2\r\nk=5\r\n");
        row("a new section after the last line taken out", "[A]\r\nk=1\r\nj=2",
            {"A", "j", out, "B", "x", "1"}, "[A]\r\nk=1\r\n[B]\r\nx=1\r\n");
        // Starts without a file, so the line taken out was made by this same store and didn't come
        // from a load.
        row("a line written since", {}, {"A", "k", "1", "A", "j", "2", "A", "k", out},
            "[A]\r\nj=2\r\n");
        row("no such key or section", "[A]\r\nk=1\r\n", {"A", "x", out, "B", "k", out},
            "[A]\r\nk=1\r\n");
        // As the file reads once saved: the later duplicate is the key now.
        row("the first of two duplicates", "[A]\r\nk=1\r\nj=2\r\nk=3\r\n",
            {"A", "k", out, "A", "j", "5", "A", "n", "6"}, "[A]\r\nj=5\r\nk=3\r\nn=6\r\n");
        // A section that loses its last key stays as a bare header, and the sections after it keep
        // their place.
        row("every key of a section: its header stays", "[A]\r\nk=1\r\n[B]\r\nx=1\r\n",
            {"A", "k", out}, "[A]\r\n[B]\r\nx=1\r\n");
    }
    void removeKey() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArrayList, ops);
        QFETCH(QByteArray, after);
        // Shared by both passes, so that single saves and a group run exactly the same steps. The
        // caller decides whether an update is open.
        auto run = [&](TIniFile& ini) {
            for (int i = 0; i + 2 < ops.size(); i += 3) {
                if (ops[i + 2].isNull()) {
                    ini.DeleteKey(ops[i], ops[i + 1]);
                    // The lookup is skipped if a line for that key is still expected somewhere in
                    // the result, since the key may then rightly be found. With duplicates k=1 and
                    // k=3, taking out k leaves k=3 to be read. The search doesn't look at
                    // sections, so a j in [B] also skips the check for j in [A].
                    if (!after.contains("\n" + ops[i + 1] + "="))
                        QCOMPARE(ini.ReadString(ops[i], ops[i + 1], "gone"), QByteArray("gone"));
                } else {
                    ini.WriteString(ops[i], ops[i + 1], ops[i + 2]);
                }
            }
        };
        // The starting file is put back for each pass, and each pass uses a new store, so the
        // second doesn't begin with the results of the first.
        for (const bool grouped : {false, true}) {
            if (!before.isNull())
                writeFile(path_, before);
            else
                QFile::remove(path_);
            TIniFile ini(pathBytes());
            if (grouped) ini.BeginUpdate();
            run(ini);
            if (grouped) ini.EndUpdate();
            QCOMPARE(readFile(path_), after);
            // What is on disk reads as the live file does.
            TIniFile reread(pathBytes());
            for (int i = 0; i + 2 < ops.size(); i += 3)
                QCOMPARE(reread.ReadString(ops[i], ops[i + 1], "gone"),
                         ini.ReadString(ops[i], ops[i + 1], "gone"));
        }
    }

    // Without an open group, a read must notice that the file was changed or removed by someone
    // else, and a write must build on the file as it is now, not on what was loaded earlier.
    void readSeesOwnWritesAndOthersChanges() {
        writeFile(path_, "[A]\r\nk=1\r\n");
        TIniFile ini(pathBytes());
        QCOMPARE(ini.ReadString("A", "k", ""), QByteArray("1"));
        ini.WriteString("A", "k", "2");
        QCOMPARE(ini.ReadString("A", "k", ""), QByteArray("2"));
        // The new text is 12 bytes and the old one 10, so the size differs as well as the content.
        // That keeps the change visible even if both writes fall in the same tick of the file
        // system's clock.
        writeFile(path_, "[A]\r\nk=333\r\n"); // someone else, in place
        QCOMPARE(ini.ReadString("A", "k", ""), QByteArray("333"));
        // The value 333 from outside must still be there after this save. Writing from the older
        // text in memory would bring back k=2.
        ini.WriteString("A", "j", "4");
        QCOMPARE(readFile(path_), QByteArray("[A]\r\nk=333\r\nj=4\r\n"));
        QFile::remove(path_);
        QCOMPARE(ini.ReadString("A", "k", "gone"), QByteArray("gone"));
    }

    // A read-only copy reads the file as it was when it was taken, held
    // writes included, whatever the file and the store do since; it never
    // writes, and finds sections without splitting them.
    void readOnlyCopyKeepsTheFileAsItWas() {
        writeFile(path_, "; by hand\n[A]\nk = 1\nj=one\n[B]\nk=2\n[A]\nk=shadowed\n");
        TIniFile ini(pathBytes());
        QCOMPARE(ini.ReadString("A", "k", ""), QByteArray("1")); // [A] looked up before
        ini.BeginUpdate();
        ini.WriteString("A", "j", "held");
        // Taken while the group is open, after j was changed but before anything was saved. So the
        // copy must hold j=held, which isn't in the file yet, and must miss the writes to k and C
        // that come later.
        const std::unique_ptr<TIniFile> copy = ini.ReadOnlyCopy();
        ini.EndUpdate();
        ini.WriteString("A", "k", "mine");
        ini.WriteString("C", "n", "new");
        QVERIFY(copy->SectionExists("a"));
        QVERIFY(copy->SectionExists("B"));
        QVERIFY(!copy->SectionExists("C"));
        QVERIFY(ini.SectionExists("C"));
        // Here "1" rules out two mistakes at once: "mine" would mean that the copy shares text
        // with the store, and "shadowed" that it took the second [A].
        QCOMPARE(copy->ReadString("A", "k", "none"), QByteArray("1"));
        QCOMPARE(copy->ReadString("A", "j", "none"), QByteArray("held"));
        QCOMPARE(copy->ReadString("C", "n", "none"), QByteArray("none"));
        writeFile(path_, "[B]\nk=3\n"); // someone else, in place
        QCOMPARE(ini.ReadString("B", "k", ""), QByteArray("3"));
        QCOMPARE(copy->ReadString("B", "k", "none"), QByteArray("2"));
        QCOMPARE(copy->ReadString("A", "k", "none"), QByteArray("1"));
        QCOMPARE(copy->ReadInteger("B", "k", 0), 2);
        // A write to the copy is a mistake in the calling program, so it raises std::logic_error
        // and not the Exception used for failed saves. The checks below show that neither the file
        // nor the copy changed.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, copy->WriteString("B", "k", "4"));
        QCOMPARE(readFile(path_), QByteArray("[B]\nk=3\n"));
        QCOMPARE(copy->ReadString("B", "k", "none"), QByteArray("2"));
    }

    // Groups nest, and only the EndUpdate that matches the first BeginUpdate saves. Until then the
    // writes are held in memory, where reads through the same store already see them.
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
        // The inner group has ended but the outer one is still open, so the file must be as it
        // was.
        QCOMPARE(readFile(path_), QByteArray("[A]\r\nk=1\r\n"));
        ini.EndUpdate();
        QCOMPARE(readFile(path_), QByteArray("[A]\r\nk=2\r\n[B]\r\nn=7\r\n"));
        QVERIFY(!ini.Updating());
        ini.EndUpdate(); // unmatched: nothing
    }

    // While a group is open, the store doesn't look at the file again, so reads agree with each
    // other even if someone else changes it. A group without writes must not save at the end, or
    // it would put back k=1 over the other writer's k=22.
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

    // One CancelUpdate ends the group at every depth and drops its writes, unlike EndUpdate, which
    // closes one level at a time.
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
        // Taken after the file is written and before the save, so the same list afterwards means
        // that the failed save left nothing behind, hidden files included.
        const QStringList before = QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden);
        TIniFile ini(pathBytes());
        ini.BeginUpdate();
        ini.WriteString("A", "k", repeated('z', 4096));
        QString message;
        // The value alone has 4096 bytes, so the save must pass the limit of 1024 part of the way
        // through. The limit covers only EndUpdate, and the message is kept to be checked outside
        // it.
        withFileSizeLimit(1024, [&] {
            try {
                ini.EndUpdate();
            } catch (const Exception& e) {
                message = e.Message();
            }
        });
        QCOMPARE(message, writeErrorFor(path_, fileTooLarge));
        QCOMPARE(readFile(path_), old);
        QCOMPARE(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
        QVERIFY(!ini.Updating());
        QCOMPARE(ini.ReadString("A", "k", ""), QByteArray("1"));
        // Proves that the failure left the store usable and the long value forgotten: only j is
        // added to the old bytes.
        ini.WriteString("A", "j", "2");
        QCOMPARE(readFile(path_), old + "j=2\r\n");
    }

    void failedSingleWriteLeavesTheFile() {
        const QByteArray old = "[A]\r\nk=1\r\n";
        writeFile(path_, old);
        TIniFile ini(pathBytes());
        bool thrown = false;
        // The old file has 10 bytes and the new one would have 109: 5 for the header line, 2 for
        // "k=", 100 for the value and 2 for the line end. Only the new one passes the limit of 16.
        withFileSizeLimit(16, [&] {
            try {
                ini.WriteString("A", "k", repeated('z', 100));
            } catch (const Exception& e) {
                thrown = e.Message() == writeErrorFor(path_, fileTooLarge);
            }
        });
        QVERIFY(thrown);
        QCOMPARE(readFile(path_), old);
        QCOMPARE(ini.ReadString("A", "k", ""), QByteArray("1"));
    }

    void unwritablePaths_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder where the file should be") << "folder"
                                                           << "同じ名前のフォルダーがあります";
        QTest::newRow("a missing folder") << "missing"
                                          << "フォルダーがありません";
        QTest::newRow("the folder itself") << "trailing slash"
                                           << "同じ名前のフォルダーがあります";
        QTest::newRow("an empty path") << "empty"
                                       << "フォルダーがありません";
    }
    // Each kind bends the path before the store is created. Reading such a path isn't an error and
    // gives the default, while the write must fail with the path exactly as it was given, trailing
    // slash or empty string included.
    void unwritablePaths() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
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
            QCOMPARE(e.Message(), writeErrorFor(path, reason));
        }
        QCOMPARE(QDir(here.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
        // The refused value must not linger in memory, or reads would show a value that was never
        // saved.
        QCOMPARE(ini.ReadString("A", "k", "d"), QByteArray("d"));
    }

    // A read-only file must fail the write as the profile API does, not be
    // replaced by the rename; an unreadable one must never be overwritten.
    // Root ignores file modes, so this runs as an unprivileged user.
    void readOnlyAndUnreadableFilesForAnUnprivilegedUser() {
        QTemporaryDir here;
        // QTemporaryDir makes a folder that only its owner may enter. Opened to all, it lets the
        // unprivileged user reach and replace files, so the errors below come from the files'
        // modes and not from the folder's.
        QVERIFY(chmod(QFile::encodeName(here.path()).constData(), 0777) == 0);
        const QString ro = here.filePath("ro.ini");
        const QString hidden = here.filePath("hidden.ini");
        writeFile(ro, "[A]\r\nk=1\r\n");
        writeFile(hidden, "[A]\r\nk=2\r\n");
        chmod(QFile::encodeName(ro).constData(), 0444);
        chmod(QFile::encodeName(hidden).constData(), 0000);

        // Returns a number for the step that went wrong, because a child process can report no
        // more than its exit status. 0 means all is well, 2 to 7 come from here, and 1 is kept for
        // a child that couldn't give up root.
        auto check = [&]() -> int {
            TIniFile a(QFile::encodeName(ro));
            if (a.ReadString("A", "k", "") != "1") return 2;
            try {
                a.WriteString("A", "k", "9");
                return 3;
            } catch (const Exception& e) {
                if (e.Message() != writeErrorFor(ro, "書き込み権限がありません")) return 4;
            }
            TIniFile b(QFile::encodeName(hidden));
            if (b.ReadString("A", "k", "d") != "d") return 5;
            try {
                // The store couldn't read this file, so it doesn't know about k=2. Saving j would
                // replace the file with one that has lost k, which is why the write has to be
                // refused.
                b.WriteString("A", "j", "9");
                return 6;
            } catch (const Exception& e) {
                if (e.Message() != writeErrorFor(hidden, "起動時に読み込めなかったファイルです"))
                    return 7;
            }
            return 0;
        };
        int result;
        if (geteuid() == 0) {
            const pid_t pid = fork();
            QVERIFY(pid >= 0);
            if (pid == 0) {
                // The groups go first and the user last: once the user id is no longer root's, the
                // process may not change its groups any more.
                if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                    setresuid(65534, 65534, 65534) != 0)
                    _exit(1);
                // Leaves without running destructors or exit handlers. A normal exit could let the
                // child remove the temporary folder that the parent still needs.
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
        // An unprivileged run couldn't read the file back with mode 0000, so the mode is opened up
        // again before the comparison.
        chmod(QFile::encodeName(hidden).constData(), 0600);
        QCOMPARE(readFile(hidden), QByteArray("[A]\r\nk=2\r\n"));
        // Just the two files made above: no temporary file was left by either refused write.
        QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // Every save failure names the file and why, in the user's words; the
    // file stays as it was and no temporary file is left. Files that could not
    // be read say why as well.
    void saveFailures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("readProblem"); // empty: the file reads
        // The row's name is also its kind, and saveFailures() picks the set-up by comparing that
        // text. A row renamed here but not there would run with no set-up at all.
        auto row = [](const char* kind, const char* reason, const char* readProblem = "") {
            QTest::newRow(kind) << kind << QString::fromUtf8(reason)
                                << QString::fromUtf8(readProblem);
        };
        row("folder in the way", "同じ名前のフォルダーがあります",
            "同じ名前のフォルダーがあります");
        row("a pipe in the way", "普通のファイルではありません", "普通のファイルではありません");
        row("a device in the way", "普通のファイルではありません", "普通のファイルではありません");
        row("missing folder", "フォルダーがありません");
        row("read-only file", "書き込み権限がありません");
        row("read-only folder", "フォルダーに書き込む権限がありません");
        row("unreadable file", "起動時に読み込めなかったファイルです", "読み取り権限がありません");
        // This limit is the store's own and applies to reading too, so both columns name it. The
        // next row hits the process's limit while saving: the file reads well, and the reason
        // gives no size.
        row("file over the size limit", "ファイルが大きすぎます (64 MiB まで)",
            "ファイルが大きすぎます (64 MiB まで)");
        row("write over the size limit", "ファイルが大きすぎます");
        row("disk full", "ディスクの空きがありません");
        row("read-only file system", "読み取り専用の場所です");
        row("link into a missing folder", "リンク先のフォルダーがありません");
        row("a link loop", "リンクが循環しています", "リンクが循環しています");
        row("another user's file", "他のユーザーのファイルかリンクです",
            "他のユーザーのファイルかリンクです");
        row("another user's link", "他のユーザーのファイルかリンクです",
            "他のユーザーのファイルかリンクです");
    }
    // Builds the obstacle for the row, notes what is in the folder, then asks a store for its read
    // problem and attempts a write. Some rows have to run in a child process, as another user or
    // with mounts of its own, and hand both messages back as one string.
    void saveFailures() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QFETCH(QString, readProblem);
        if (kind.startsWith(QLatin1String("another user's")) && geteuid() != 0)
            QSKIP("handing a file to another user needs root");
        QTemporaryDir here;
        const QByteArray folder = QFile::encodeName(here.path());
        chmod(folder.constData(), 0777);
        QString path = here.filePath(QStringLiteral("Pirum.ini"));
        const QByteArray old = "; mine\r\n[A]\r\nk = 1\r\n";
        bool asUser = false;
        bool mounted = false;
        // Captures path by reference, so branches below that move the path change what this writes
        // to. It makes a new store for the write, separate from the reader that reports the read
        // problem.
        std::function<void()> write = [&] {
            TIniFile ini(QFile::encodeName(path));
            ini.WriteString("A", "k", "2");
        };
        if (kind == "folder in the way") {
            QDir().mkdir(path);
        } else if (kind == "a pipe in the way") {
            // Opening a pipe with no writer for an ordinary read would wait for one without end,
            // so the store has to see what kind of file it is before it reads.
            QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (kind == "a device in the way") {
            QVERIFY(QFile::link("/dev/null", path));
        } else if (kind == "missing folder") {
            path = here.filePath("gone/Pirum.ini");
        } else if (kind == "read-only file") {
            writeFile(path, old);
            chmod(QFile::encodeName(path).constData(), 0444);
            asUser = true;
        } else if (kind == "read-only folder") {
            path = here.filePath("ro/Pirum.ini");
            QDir().mkdir(here.filePath("ro"));
            chmod(QFile::encodeName(here.filePath("ro")).constData(), 0555);
            asUser = true;
        } else if (kind == "unreadable file") {
            writeFile(path, old);
            // Mode 0222 allows writing but not reading. The save must fail because the content is
            // unknown, though the mode itself would let it through.
            chmod(QFile::encodeName(path).constData(), 0222);
            asUser = true;
        } else if (kind == "file over the size limit") {
            writeFile(path, old);
            // Makes the file one byte longer than the store accepts by adding zero bytes at the
            // end, with no need to build the content in memory.
            QVERIFY(truncate(QFile::encodeName(path).constData(), TIniFile::MaxFileSize + 1) == 0);
        } else if (kind == "write over the size limit") {
            writeFile(path, old);
            // The file is read once before the limit is set. The old text has 20 bytes and the new
            // one 18, since "k = 1" becomes "k=2", and 18 is still more than the 16 allowed.
            write = [&] {
                TIniFile ini(QFile::encodeName(path));
                ini.ReadString("A", "k", "");
                withFileSizeLimit(16, [&] { ini.WriteString("A", "k", "2"); });
            };
        } else if (kind == "disk full" || kind == "read-only file system") {
            // A small file system of its own, in a child with its own mounts.
            mounted = true;
            QDir().mkdir(here.filePath("fs"));
            path = here.filePath("fs/Pirum.ini");
        } else if (kind == "a link loop") {
            // The two links point at each other, so following them never reaches a file.
            QVERIFY(QFile::link(here.filePath("loop.ini"), path));
            QVERIFY(QFile::link(path, here.filePath("loop.ini")));
        } else if (kind == "link into a missing folder") {
            QVERIFY(QFile::link(here.filePath("gone/real.ini"), path));
        } else if (kind == "another user's file") {
            writeFile(path, old);
            QVERIFY(lchown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
        } else if (kind == "another user's link") {
            // The file belongs to the user running the test and only the link to it is someone
            // else's. lchown changes the link itself, where chown would follow it and change the
            // file.
            writeFile(here.filePath("real.ini"), old);
            QVERIFY(QFile::link(here.filePath("real.ini"), path));
            QVERIFY(lchown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
            path = here.filePath("real.ini"); // what must stay as it was
            write = [&] {
                TIniFile ini(QFile::encodeName(here.filePath("Pirum.ini")));
                ini.WriteString("A", "k", "2");
            };
        }
        // A pipe would hold the read.
        auto contents = [&] { return QFileInfo(path).isFile() ? readFile(path) : QByteArray(); };
        const QByteArray before = contents();
        const QStringList entries = QDir(here.path()).entryList(QDir::AllEntries | QDir::Hidden);
        // The message must name the path the store was given, which is the link, while path now
        // points to the real file for the check that its content is unchanged.
        const QString shownPath = kind == "another user's link" ? here.filePath("Pirum.ini") : path;

        QString message, problem;
        auto run = [&] {
            TIniFile reader(QFile::encodeName(shownPath));
            problem = reader.ReadProblem();
            message = writeErrorOf(write);
        };
        if (mounted) {
            if (geteuid() != 0) QSKIP("mounting a file system needs root");
            // The value written below has 16 KiB. With 60 KiB of filler in a file system of 64
            // KiB, at most 4 KiB are left, so the save must run out of space.
            const QString options = kind == "disk full" ? "size=64k" : "ro,size=64k";
            const QString fs = here.filePath("fs");
            message = QString();
            const QByteArray text = inChild([&]() -> QByteArray {
                // The child gets its own set of mounts and makes them private first, so the small
                // file system isn't seen outside it and goes away with the child. Without the
                // right to do this the row is skipped, not failed.
                if (unshare(CLONE_NEWNS) != 0 ||
                    mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    mount("tmpfs", QFile::encodeName(fs).constData(), "tmpfs", 0,
                          options.toLatin1().constData()) != 0)
                    return "<no mount>";
                if (kind == "disk full") writeFile(fs + "/filler", QByteArray(60 * 1024, 'x'));
                write = [&] {
                    TIniFile ini(QFile::encodeName(path));
                    ini.WriteString("A", "k", QByteArray(16 * 1024, 'v'));
                };
                run();
                return (problem + u'|' + message).toUtf8();
            });
            if (text == "<no mount>") QSKIP("no private mounts here");
            problem = QString::fromUtf8(text).section(u'|', 0, 0);
            // Takes all that follows the first bar, so a bar inside the write message wouldn't cut
            // it short. The read problem is the part before that bar.
            message = QString::fromUtf8(text).section(u'|', 1);
        } else if (asUser && geteuid() == 0) {
            const QString both = asNobody([&] {
                run();
                return problem + u'|' + message;
            });
            problem = both.section(u'|', 0, 0);
            message = both.section(u'|', 1);
        } else {
            run();
        }
        QCOMPARE(message, writeErrorFor(shownPath, reason));
        // Failures that come up only when saving have an empty readProblem, and the reader must
        // then report nothing. The others use the same form as write errors, with the phrase for
        // reading.
        QCOMPARE(problem, readProblem.isEmpty()
                              ? QString()
                              : u'\u2068' + shownPath +
                                    QStringLiteral("\u2069 を読み込めません: ") + readProblem);
        QCOMPARE(contents(), before);
        QCOMPARE(QDir(here.path()).entryList(QDir::AllEntries | QDir::Hidden), entries);
    }

    // A save is never larger than what the next start reads: one value more
    // than the size limit allows is refused before anything is written, and
    // a file that reaches the limit exactly is written and read again.
    void saveUpToTheSizeLimit_data() {
        QTest::addColumn<int>("past"); // bytes the save would have past the limit
        QTest::newRow("one value past the limit") << 1;
        QTest::newRow("up to the limit exactly") << 0;
    }
    // Fills the file with comment lines up to a chosen size, so that one added line of 4 bytes
    // brings it exactly to the limit or one byte past it.
    void saveUpToTheSizeLimit() {
        QFETCH(int, past);
        const QByteArray head = "; hand-edited\n[A]\nk = 1\n";
        const QByteArray line = "j=v\n"; // what the write adds
        {
            QFile f(path_);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(head);
            const QByteArray pad = QByteArray("; ").append(QByteArray(1 << 20, '-')).append('\n');
            // What remains after the head, less the 4 bytes the write will add. For past = 0 the
            // save then comes to MaxFileSize exactly, and for past = 1 to one byte more.
            qsizetype left = TIniFile::MaxFileSize - head.size() - line.size() + past;
            // Stops while more than 2 bytes are left, so the closing line always has room for "; "
            // and LF, and left - 3 can't be negative. That line takes up exactly what is left: 2 +
            // (left - 3) + 1.
            for (; left > pad.size() + 2; left -= pad.size())
                f.write(pad);
            f.write("; " + QByteArray(left - 3, '-') + "\n");
        }
        const QByteArray before = readFile(path_);
        QCOMPARE(before.size(), TIniFile::MaxFileSize - line.size() + past);
        const struct stat old = statOf(path_);
        TIniFile ini(pathBytes());
        const QString error = writeErrorOf([&] { ini.WriteString("A", "j", "v"); });
        if (past) {
            QCOMPARE(error,
                     writeErrorFor(path_, QStringLiteral("保存すると 64 MiB を超え、次の起動で"
                                                         "読み込めなくなります")));
            QCOMPARE(statOf(path_).st_ino, old.st_ino);
            QCOMPARE(readFile(path_), before);
            // The refused value is gone from memory too, so the running program sees what the next
            // start will see.
            QCOMPARE(ini.ReadString("A", "j", "d"), QByteArray("d"));
        } else {
            QCOMPARE(error, QStringLiteral("<none>"));
            QCOMPARE(readFile(path_).size(), TIniFile::MaxFileSize);
            TIniFile next(pathBytes()); // the next start
            QCOMPARE(next.ReadProblem(), QString());
            QCOMPARE(next.ReadString("A", "j", "d"), QByteArray("v"));
        }
        // Temporary files carry the file's own name behind a dot, and the files here are called
        // t1.ini, t2.ini and so on, so ".t*" would catch one that was left over.
        QCOMPARE(QDir(dir_.path()).entryList({".t*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // A save puts a new file in the place of the old one, so the old mode has to be carried over
    // on purpose: 0644 set by hand must survive the second write.
    void newFileIsOwnerOnlyAndModesAreKept() {
        TIniFile ini(pathBytes());
        ini.WriteString("A", "k", "1");
        QCOMPARE(modeOf(path_), mode_t(0600));
        chmod(pathBytes().constData(), 0644);
        ini.WriteString("A", "k", "2");
        QCOMPARE(modeOf(path_), mode_t(0644));
        QCOMPARE(readFile(path_), QByteArray("[A]\r\nk=2\r\n"));
    }

    // The final mode: the old file's when it was the user's own, never wider;
    // else owner-only.
    void finalModes_data() {
        QTest::addColumn<int>("oldMode");    // -1: no old file
        QTest::addColumn<bool>("rootsFile"); // the old file is root's, the writer 65534
        QTest::addColumn<int>("newMode");
        QTest::newRow("new file") << -1 << false << 0600;
        QTest::newRow("own 0640 kept") << 0640 << false << 0640;
        QTest::newRow("own 0666 kept, not wider") << 0666 << false << 0666;
        QTest::newRow("root's 0666 becomes the writer's 0600") << 0666 << true << 0600;
    }
    // Saves once, directly or as user 65534, and compares the mode of the resulting file.
    void finalModes() {
        QFETCH(int, oldMode);
        QFETCH(bool, rootsFile);
        QFETCH(int, newMode);
        if (rootsFile && geteuid() != 0) QSKIP("needs root to hand the folder over");
        QTemporaryDir here;
        const QString path = here.filePath("Pirum.ini");
        if (oldMode >= 0) {
            writeFile(path, "[A]\r\nk=1\r\n");
            chmod(QFile::encodeName(path).constData(), mode_t(oldMode));
        }
        auto save = [&] {
            TIniFile ini(QFile::encodeName(path));
            return writeErrorOf([&] { ini.WriteString("A", "k", "2"); });
        };
        if (rootsFile) {
            // Replacing a file needs write permission on its folder, so the folder is handed over
            // while the file stays root's. Its mode 0666 was root's choice, so the new file, which
            // belongs to the writer, doesn't take it over.
            QVERIFY(chown(QFile::encodeName(here.path()).constData(), 65534, 65534) == 0);
            QCOMPARE(asNobody(save), QStringLiteral("<none>"));
        } else {
            QCOMPARE(save(), QStringLiteral("<none>"));
        }
        QCOMPARE(readFile(path), QByteArray("[A]\r\nk=2\r\n"));
        QCOMPARE(int(modeOf(path)), newMode);
    }

    // A writer that dies while it writes (here at a file size limit) leaves
    // its temporary file owner-only, whatever the old file's mode.
    void temporaryFileIsPrivateUntilComplete() {
        QTemporaryDir here;
        const QString path = here.filePath("Pirum.ini");
        writeFile(path, "[A]\r\nk=1\r\n");
        chmod(QFile::encodeName(path).constData(), 0666);
        const pid_t pid = fork();
        if (pid == 0) {
            struct rlimit none {
                0, 0
            };
            // The signal below would normally write a core file, which the test has no use for.
            setrlimit(RLIMIT_CORE, &none);
            struct rlimit small {
                64, 64
            };
            setrlimit(RLIMIT_FSIZE, &small);
            // If the signal were ignored or handled, the write would only return an error and the
            // store could tidy up. The default action ends the process in mid-save, which is the
            // state to look at.
            std::signal(SIGXFSZ, SIG_DFL); // the write past the limit ends the process
            TIniFile ini(QFile::encodeName(path));
            ini.WriteString("A", "k", QByteArray(4096, 'x'));
            // Reached only if the signal didn't come. The parent would then see a normal exit and
            // fail at WIFSIGNALED.
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        QVERIFY(WIFSIGNALED(status));
        const QStringList left =
            QDir(here.path()).entryList({".Pirum.ini.*"}, QDir::Files | QDir::Hidden);
        QCOMPARE(left.size(), 1);
        QCOMPARE(modeOf(here.filePath(left[0])), mode_t(0600));
        QCOMPARE(readFile(path), QByteArray("[A]\r\nk=1\r\n"));
        // The old file still has its wide mode and its text: the new content never reached it, and
        // the owner-only mode was the temporary file's alone.
        QCOMPARE(modeOf(path), mode_t(0666));
    }

    // What killed saves left behind goes at the next save that goes through:
    // only the user's own temporary files of this name, and only old ones.
    void staleTemporaryFilesGo() {
        struct Entry {
            const char* name;
            char kind; // f: file, l: link, d: folder
            bool old;
            bool othersOwn;
            bool goes;
        };
        // Only the first entry meets all the conditions. The others break one each: too recent, a
        // suffix that isn't six letters or digits, no leading dot, another file's name, a link, a
        // folder, or another owner. A wider rule would delete something that isn't the store's.
        const Entry entries[] = {
            {".Pirum.ini.a1B2c3", 'f', true, false, true},   // a killed save's
            {".Pirum.ini.Zz9Yy8", 'f', false, false, false}, // a save under way
            {".Pirum.ini.a1B2c", 'f', true, false, false},
            {".Pirum.ini.a1B2c3d", 'f', true, false, false},
            {".Pirum.ini.a1B-c3", 'f', true, false, false},
            {".Pirum.ini.bak", 'f', true, false, false},
            {"Pirum.ini.a1B2c3", 'f', true, false, false},
            {".Other.ini.a1B2c3", 'f', true, false, false},
            {".Pirum.ini.L1nk00", 'l', true, false, false},
            {".Pirum.ini.D1r000", 'd', true, false, false},
            {".Pirum.ini.0ther5", 'f', true, true, false},
        };
        QTemporaryDir here;
        const QString path = here.filePath("Pirum.ini");
        writeFile(path, "[A]\r\nk=1\r\n");
        for (const Entry& e : entries) {
            const QString p = here.filePath(e.name);
            if (e.kind == 'f') writeFile(p, "[A]\r\nk=");
            if (e.kind == 'l') QVERIFY(QFile::link(path, p));
            if (e.kind == 'd') QVERIFY(QDir().mkdir(p));
            if (e.othersOwn && geteuid() == 0)
                QVERIFY(lchown(QFile::encodeName(p).constData(), 65534, 65534) == 0);
            // The times are set after the file is written, since writing would renew them. Element
            // 0 is the access time and element 1 the modification time, so a recent entry has an
            // old access time and differs in the other alone. The flag dates the link itself and
            // not the file it points to.
            const timespec hourAgo{time(nullptr) - 3600, 0};
            const timespec times[2] = {hourAgo, e.old ? hourAgo : timespec{0, UTIME_NOW}};
            QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(p).constData(), times,
                              AT_SYMLINK_NOFOLLOW) == 0);
        }
        TIniFile ini(QFile::encodeName(path));
        ini.WriteString("A", "k", "2");
        for (const Entry& e : entries) {
            if (e.othersOwn && geteuid() != 0) continue; // then it is the user's own
            // Looks at the entry itself without following it, so the link counts as there by its
            // own inode. An inode of 0 is taken to mean that the entry is gone.
            const bool there = lstatOf(here.filePath(e.name)).st_ino != 0;
            QVERIFY2(there != e.goes, e.name);
        }
        QCOMPARE(readFile(path), QByteArray("[A]\r\nk=2\r\n"));
    }

    // A link to a file that is not there yet: the file is made where the link
    // points, and the link stays.
    void danglingLinkCreatesItsTarget_data() {
        // A relative target counts from the folder that holds the link, which is dir_, and not
        // from the folder the process runs in.
        QTest::addColumn<QString>("target");
        QTest::newRow("absolute") << dir_.filePath("made-absolute.ini");
        QTest::newRow("relative") << QStringLiteral("made-relative.ini");
    }
    void danglingLinkCreatesItsTarget() {
        QFETCH(QString, target);
        QVERIFY(QFile::link(target, path_));
        TIniFile ini(pathBytes());
        // A link whose target is missing is treated like a file that doesn't exist yet, so there
        // is nothing to report before the first write.
        QCOMPARE(ini.ReadProblem(), QString());
        ini.WriteString("A", "k", "1");
        QVERIFY(QFileInfo(path_).isSymLink());
        const QString made = target.startsWith(u'/') ? target : dir_.filePath(target);
        QCOMPARE(readFile(made), QByteArray("[A]\r\nk=1\r\n"));
        QCOMPARE(modeOf(made), mode_t(0600));
    }

    void writesThroughASymbolicLink() {
        const QString target = dir_.filePath("real.ini");
        writeFile(target, "[A]\r\nk=1\r\n");
        QVERIFY(QFile::link(target, path_));
        TIniFile ini(pathBytes());
        ini.WriteString("A", "k", "2");
        // Putting the new file at path_ itself would turn the link into a plain file and leave the
        // target with k=1. The save therefore has to replace the file the link points to.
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
        // Written out, the line would be "a=b=v", which reads back as the key a with the value
        // "b=v".
        QTest::newRow("= in key") << QByteArray("A") << QByteArray("a=b") << QByteArray("v");
        // Without its leading blank the key begins with "[", so its line would read back as a
        // header and cut the section in two.
        QTest::newRow("key like a header")
            << QByteArray("A") << QByteArray(" [B]") << QByteArray("v");
        // A header with a NUL byte could be read as UTF-16.
        QTest::newRow("NUL in section")
            << QByteArray("A\0b", 3) << QByteArray("k") << QByteArray("v");
        // "]" after a first byte would be the second byte of a character.
        QTest::newRow("section ending inside a character")
            << QByteArray("a\xFC ") << QByteArray("k") << QByteArray("v");
    }
    // Tries the bad entry inside a group and again outside it. In both cases it must raise an
    // Exception with a one-line message and leave nothing in the text, while the good entry j=2 is
    // saved.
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

    // The rows cover decimal and hexadecimal text. Text that isn't a number in full gives the
    // default, so "42 " and "1e3" don't count as 42 and 1. No row expects a real -7, so the
    // default can't be confused with a result.
    void integerRule_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("expected"); // -7 stands for the default
        auto row = [](const QByteArray& text, int expected) {
            QTest::newRow(text.isEmpty() ? "empty" : text.constData()) << text << expected;
        };
        const int def = -7;
        row("42", 42);
        row("+42", 42);
        // A leading zero doesn't make the number octal, which would give 34.
        row("042", 42);
        row("   42", 42);
        row("0", 0);
        row("-0", 0);
        row("$1F", 31);
        row("$1f", 31);
        row("0x1F", 31);
        row("0X1f", 31);
        row(" $1F", 31);
        // Leading zeros of a hexadecimal number don't count towards its size. Ten digits are fine
        // here, while $100000000 needs 33 bits and gives the default.
        row("$000000001F", 31);
        row("0x0", 0);
        // Hexadecimal text fills the 32 bits directly, so $FFFFFFFF is -1 and $80000000 is
        // INT_MIN. Decimal text doesn't wrap: 2147483648, one past INT_MAX, gives the default.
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
        // Leading spaces are accepted before decimal digits and before "$", but not before "0x". A
        // leading tab isn't accepted even before decimal digits.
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
        // The quotes in the file protect the blanks of the text. Without them "42 " would lose its
        // last space and read as 42, and the two checks would disagree.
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
        // No row writes 1, so getting the default back would show as a failure.
        QCOMPARE(ini.ReadInteger("A", "n", 1), value);
    }

    // Many sections and many short keys, looked up out of order: every name
    // is found with its first value, whatever later duplicates in other
    // letter case and the index's growth do.
    void manyNamesFoundOutOfOrder() {
        // Three sections, s7, s107 and s207, hold 2000 keys each and the others three, so both
        // large and small sections are searched.
        constexpr int sections = 300, keys = 2000;
        const auto sectionName = [](int s) { return "s" + QByteArray::number(s); };
        const auto keyName = [](int k) { return "k" + QByteArray::number(k); };
        QByteArray file;
        for (int s = 0; s < sections; ++s) {
            file += "[" + sectionName(s) + "]\n";
            const int count = s % 100 == 7 ? keys : 3;
            for (int k = 0; k < count; ++k)
                file += keyName(k) + "=" + QByteArray::number(s * keys + k) + "\n";
            // Each third key appears again in capitals with another value. If such a later line
            // won, the lookup would return "later" in place of the number.
            for (int k = 0; k < count; k += 3)
                file += keyName(k).toUpper() + "=later\n";
            file += "[" + sectionName(s).toUpper() + "]\nk0=later section\n";
        }
        writeFile(path_, file);
        TIniFile ini(pathBytes());
        for (int i = 0; i < sections * 10; ++i) {
            // 7919 shares no factor with 300, so any 300 steps in a row visit each section once,
            // in a scattered order. For i = 1 the section is s119 with three keys, k is 104729 % 3
            // = 2, the name asked for is K2, and the value must be 119 * 2000 + 2 = 238002.
            const int s = (i * 7919) % sections;
            const int count = s % 100 == 7 ? keys : 3;
            const int k = (i * 104729) % count;
            const QByteArray name = i % 2 ? keyName(k).toUpper() : keyName(k);
            QCOMPARE(ini.ReadString(sectionName(s).toUpper(), name, "?"),
                     QByteArray::number(s * keys + k));
            QCOMPARE(ini.ReadString(sectionName(s), keyName(count), "none"), QByteArray("none"));
        }
    }

    // Every ASCII letter, at every place of names short and long, is found in
    // its other case; a name of other bytes keeps them as they are: a
    // double-byte character's second byte is never a letter that folds.
    void indexFindsEveryLetterInItsOtherCase() {
        // Position 0 stays out of the index because find() returns 0 for a name it doesn't have.
        // Real names start at 1.
        QList<QByteArray> names = {""};
        QList<QByteArray> asked = {""};
        // The lengths lie on and next to multiples of eight, and below the first of them, so code
        // that takes eight bytes at a time would meet whole blocks as well as leftovers of several
        // sizes.
        for (const int length : {1, 7, 8, 9, 16, 17, 23})
            for (char letter = 'A'; letter <= 'Z'; ++letter)
                for (int at = 0; at < length; ++at) {
                    QByteArray name(length, '.');
                    name[at] = letter;
                    QByteArray other = name;
                    other[at] = char(letter + ('a' - 'A'));
                    names += name;
                    asked += other;
                }
        const QByteArray so = "\x83\x5C";    // ソ: its second byte is a backslash
        const QByteArray kanji = "\x8C\x41"; // a character whose second byte is "A"
        names += "Key" + so + "B";
        asked += "KEY" + so + "b";
        names += kanji + "long.name.X";
        asked += kanji + "LONG.NAME.x";
        // The index works with positions and gets the names themselves through this function, so
        // the list must keep its order and content for as long as the index is used.
        const auto nameAt = [&](size_t at) { return QByteArrayView(names[qsizetype(at)]); };
        NameIndex index;
        for (qsizetype i = 1; i < names.size(); ++i)
            QVERIFY(index.add(names[i], size_t(i), nameAt));
        for (qsizetype i = 1; i < names.size(); ++i)
            QCOMPARE(index.find(asked[i], nameAt), size_t(i));
        // 0x61 in place of 0x41 makes another character, not the same one in lower case, so this
        // name must not be found.
        QCOMPARE(index.find("\x8C\x61long.name.X", nameAt), size_t(0));
    }

    // An index that grows from its first slots to 100 000 names loses none,
    // and still refuses a name again in other letter case.
    void indexGrowsWithoutLosingNames() {
        constexpr int count = 100000;
        QList<QByteArray> names = {""};
        for (int i = 1; i <= count; ++i)
            names += "Name." + QByteArray::number(i);
        const auto nameAt = [&](size_t at) { return QByteArrayView(names[qsizetype(at)]); };
        NameIndex index;
        for (int i = 1; i <= count; ++i)
            QVERIFY(index.add(names[i], size_t(i), nameAt));
        for (int i = 1; i <= count; ++i) {
            QCOMPARE(index.find(names[i].toUpper(), nameAt), size_t(i));
            // add() must answer false for a name that differs only in letter case. Trying it on
            // each thousandth name checks this against the full table.
            if (i % 1000 == 0) QVERIFY(!index.add(names[i].toLower(), size_t(i), nameAt));
        }
        QCOMPARE(index.find("Name.0", nameAt), size_t(0));
        QCOMPARE(index.find("Name.100001", nameAt), size_t(0));
    }

    // A run of slots that wraps past the end of the first table when it
    // grows: names are picked by where their hashes put them, one at the last
    // slot that moves to the new half, two after it (wrapped to the start)
    // that stay, then three elsewhere and one that makes the table grow.
    void indexGrowsAcrossItsEnd() {
        constexpr size_t first = NameIndex::InitialSlots;
        QList<QByteArray> names = {""};
        // Tries w0, w1, w2 and so on until a name not yet taken has a hash that fits. The names
        // aren't written down, because which ones fit depends on nameHash and the table size.
        const auto pick = [&](auto fits) {
            for (int i = 0;; ++i)
                if (const QByteArray n = "w" + QByteArray::number(i);
                    !names.contains(n) && fits(IniRules::nameHash(n))) {
                    names += n;
                    return;
                }
        };
        // The remainder by 2 * first tells where a name lives after the table doubles, and the
        // remainder by first where it lives before. If first were 8, the three hashes would leave
        // 15, 7 and 7 by 16: all want slot 7 at first, so two wrap to the start, and after growing
        // only the first one moves to slot 15.
        pick([](size_t h) { return h % (2 * first) == 2 * first - 1; });
        pick([](size_t h) { return h % (2 * first) == first - 1; });
        pick([](size_t h) { return h % (2 * first) == first - 1; });
        for (size_t home : {2, 3, 4})
            pick([home](size_t h) { return h % first == home; });
        pick([](size_t) { return true; });
        const auto nameAt = [&](size_t at) { return QByteArrayView(names[qsizetype(at)]); };
        NameIndex index;
        for (qsizetype i = 1; i < names.size(); ++i)
            QVERIFY(index.add(names[i], size_t(i), nameAt));
        for (qsizetype i = 1; i < names.size(); ++i)
            QCOMPARE(index.find(names[i], nameAt), size_t(i));
    }

    // Names whose hashes are the same are still told apart, and the first of
    // one name still wins, whatever else shares its hash.
    void namesSharingAHash() {
        // The hash is passed in by hand, so all names collide and only the comparison of the names
        // themselves can tell them apart. Positions 3 and 5 repeat earlier names in other letter
        // case and must be refused.
        const QList<QByteArray> names = {"", "Post.0", "post.1", "POST.1", "Post.2", "post.0"};
        const auto nameAt = [&](size_t at) { return QByteArrayView(names[qsizetype(at)]); };
        NameIndex index;
        constexpr size_t hash = 42; // every name gets it
        QVERIFY(index.add(hash, names[1], 1, nameAt));
        QVERIFY(index.add(hash, names[2], 2, nameAt));
        QVERIFY(!index.add(hash, names[3], 3, nameAt)); // "post.1" again, in capitals
        QVERIFY(index.add(hash, names[4], 4, nameAt));
        QVERIFY(!index.add(hash, names[5], 5, nameAt));
        QCOMPARE(index.find(hash, "POST.0", nameAt), size_t(1));
        // Blanks around the name asked for are ignored here as well, and the answer is 2, the
        // first of the two spellings, not 3.
        QCOMPARE(index.find(hash, " post.1 ", nameAt), size_t(2));
        QCOMPARE(index.find(hash, "post.2", nameAt), size_t(4));
        // A matching hash alone isn't a match: when no stored name is equal, the search must end
        // and return 0.
        QCOMPARE(index.find(hash, "post.3", nameAt), size_t(0));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TApplication application;
    IniFileTest t;
    // The result is 0 only if no test failed, and it becomes the exit code that a test runner
    // looks at.
    return QTest::qExec(&t, argc, argv);
}
#include "test_inifile.moc"
