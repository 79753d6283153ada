// Fuzz target: a settings file's bytes and a run of operations on it through
// TIniGT. Besides not crashing or hanging, it checks that:
// - a write either succeeds or is refused for a reason (a line break in any
//   name or value, "=" or a leading "[" in a key, a NUL byte in a section
//   or one ending inside a double-byte character, a file that could not be read, such as one whose
//   encoding cannot be told), and a refused write leaves the file byte for
//   byte;
// - what is written reads back, exactly under the corner fences and
//   wherever the fence keeps the text's ends otherwise;
// - a write, or a key taken out, changes no other entry;
// - outside a group, a fresh store on the same file reads what the live one
//   reads (the kept parse never drifts from the disk).
#include "Base/Exception.h"
#include "IniGT/TIniGT.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

class Input {
public:
    Input(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool empty() const { return n_ == 0; }
    uint8_t byte() {
        if (n_ == 0) return 0;
        --n_;
        return *p_++;
    }
    QByteArray bytes(size_t len) {
        len = std::min(len, n_);
        QByteArray out(reinterpret_cast<const char*>(p_), qsizetype(len));
        p_ += len;
        n_ -= len;
        return out;
    }
    QByteArray text() { return bytes(byte() % 48); }
    QByteArray file() {
        const size_t len = byte() | (size_t(byte()) << 8);
        return bytes(len);
    }

private:
    const uint8_t* p_;
    size_t n_;
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_inifile: %s\n", what);
    std::abort();
}
void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

QByteArray readAll(const QByteArray& path) {
    QByteArray out;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<none>";
    char buf[65536];
    for (ssize_t r; (r = ::read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, r);
    ::close(fd);
    return out;
}

// Someone else replaces the file.
void replaceOutside(const QByteArray& path, const QByteArray& bytes) {
    const QByteArray temp = path + ".outside";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fail("cannot write the outside change");
    check(::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size(), "short write");
    ::close(fd);
    check(::rename(temp.constData(), path.constData()) == 0, "rename");
}

// What the reading rules trim: blanks and the control bytes old editors leave.
bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}
bool hasBreak(const QByteArray& s) {
    return s.contains('\r') || s.contains('\n');
}

QByteArray trimmed(QByteArray s) {
    while (!s.isEmpty() && blank(s.front()))
        s.remove(0, 1);
    while (!s.isEmpty() && blank(s.back()))
        s.chop(1);
    return s;
}

// Ends with the first byte of a double-byte character?
bool unfinished(const QByteArray& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (!Cp932::isLeadByte(static_cast<unsigned char>(s[i]))) continue;
        if (i + 1 == s.size()) return true;
        ++i;
    }
    return false;
}

// May an entry be refused? (Only these may.)
bool refusable(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
    const QByteArray k = trimmed(key);
    return hasBreak(section) || hasBreak(key) || hasBreak(value) || k.contains('=') ||
           k.startsWith('[') || section.contains('\0') || unfinished(trimmed(section));
}

// Does the text come back as written under this fence?
bool keptWhole(TIniGTFence fence, const QByteArray& v) {
    const bool quoted = v.size() >= 2 && v.front() == v.back() && v.front() == '"';
    switch (fence) {
    case fnParenthesis:
    case fnVer11Mode:
        return true;
    case fnDoubleQuote:
        return !quoted;
    case fnNone:
        return !quoted && !(v.size() >= 2 && v.front() == v.back() && v.front() == '\'') &&
               !(v.size() > 0 && (blank(v.front()) || blank(v.back())));
    }
    return false;
}

// A lone surrogate as U+FFFD, as UTF-8 holds it.
QString withoutLoneSurrogates(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar(0xFFFD);
    }
    return text;
}

// A Windows-932 file gives back the bytes written; a Unicode file holds
// text, so it gives back the same text (in the usual code of each
// character), bytes that form none as U+FFFD, and UTF-8 a lone surrogate
// as U+FFFD.
bool readsBack(TIniGT& ini, const QByteArray& back, const QByteArray& written) {
    if (back == written) return true;
    if (!ini.Unicode()) return false;
    const QString text = Cp932::decode(written), got = Cp932::decode(back);
    return got == text || got == withoutLoneSurrogates(text) || text.contains(QChar(0xFFFD));
}

// Names that might be the same entry: trimmed, every byte's ASCII case
// folded (a coarser match than the store's, so nothing is missed). A Unicode
// file holds names as text: there, bytes that form none are U+FFFD, and so
// is a lone surrogate (in UTF-8), and a character in another of its
// Windows-932 codes is that character.
QByteArray loose(TIniGT& ini, const QByteArray& s) {
    if (!ini.Unicode()) return trimmed(s).toLower();
    return Cp932::encodeCarrying(withoutLoneSurrogates(Cp932::decode(trimmed(s)))).toLower();
}

struct Probe {
    QByteArray section, key;
};

QByteArray workPath() {
    static QByteArray path = [] {
        QByteArray tmpl = qgetenv("TMPDIR");
        if (tmpl.isEmpty()) tmpl = "/tmp";
        tmpl += "/fuzz_inifile.XXXXXX";
        if (!::mkdtemp(tmpl.data())) fail("mkdtemp");
        static QByteArray folder = tmpl;
        std::atexit([] {
            ::unlink((folder + "/Pirum.ini").constData());
            ::unlink((folder + "/Pirum.ini.outside").constData());
            ::rmdir(folder.constData());
        });
        return tmpl + "/Pirum.ini";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const QByteArray path = workPath();
    const bool exists = in.byte() & 1;
    const QByteArray initial = in.file();
    ::unlink(path.constData());
    if (exists) replaceOutside(path, initial);

    TIniGT ini(nullptr);
    ini.SetFileName(path);
    ini.SetFence(TIniGTFence(in.byte() % 4));
    std::vector<Probe> probes;
    int depth = 0;
    const QByteArray marker = "\x01?";

    auto readProbes = [&] {
        std::vector<QByteArray> values;
        for (const Probe& p : probes)
            values.push_back(ini.ReadString(p.section, p.key, marker));
        return values;
    };
    // Every probe but the written entry reads as before.
    auto othersUnchanged = [&](const std::vector<QByteArray>& before, const QByteArray& section,
                               const QByteArray& key) {
        const std::vector<QByteArray> after = readProbes();
        for (size_t i = 0; i < before.size(); ++i) {
            const Probe& p = probes[i];
            if (loose(ini, p.section) == loose(ini, section) &&
                loose(ini, p.key).startsWith(loose(ini, key)))
                continue;
            check(after[i] == before[i], "a write changed another entry");
        }
    };

    for (int ops = 0; !in.empty() && ops < 48; ++ops) {
        switch (in.byte() % 11) {
        case 0: { // read
            const QByteArray s = in.text(), k = in.text(), def = in.text();
            const QByteArray v = ini.ReadString(s, k, def);
            check(!hasBreak(v) || hasBreak(def), "a read value holds a line break");
            probes.push_back({s, k});
            break;
        }
        case 1: { // write a text
            const QByteArray s = in.text(), k = in.text(), v = in.text();
            const std::vector<QByteArray> before = readProbes();
            const QByteArray file = readAll(path);
            const bool unread = !ini.ReadProblem().isEmpty();
            try {
                ini.WriteString(s, k, v);
            } catch (const Exception&) {
                check(unread || refusable(s, k, v), "a sound write was refused");
                check(readAll(path) == file, "a refused write changed the file");
                check(readProbes() == before, "a refused write changed an entry");
                break;
            }
            check(!hasBreak(s) && !hasBreak(k) && !hasBreak(v), "a line break was written");
            const QByteArray back = ini.ReadString(s, k, marker);
            if (keptWhole(ini.Fence(), v))
                check(readsBack(ini, back, v), "a written text reads back otherwise");
            othersUnchanged(before, s, k);
            probes.push_back({s, k});
            break;
        }
        case 2: { // write an integer
            const QByteArray s = in.text(), k = in.text();
            const int value = int(uint32_t(in.byte()) << 24 | uint32_t(in.byte()) << 8 | in.byte());
            const bool unread = !ini.ReadProblem().isEmpty();
            try {
                ini.WriteInteger(s, k, value);
            } catch (const Exception&) {
                check(unread || refusable(s, k, {}), "a sound integer write was refused");
                break;
            }
            check(ini.ReadInteger(s, k, value ^ 1) == value, "an integer reads back otherwise");
            break;
        }
        case 3: { // write a list, read it back
            const QByteArray s = in.text(), name = in.text();
            TStringList items;
            for (int n = in.byte() % 6; n > 0; --n)
                items.Add(in.text());
            const std::vector<QByteArray> before = readProbes();
            bool refusedItem = false;
            for (int i = 0; i < items.Count(); ++i)
                refusedItem |= hasBreak(items.Get(i));
            const bool unread = !ini.ReadProblem().isEmpty();
            try {
                ini.WriteStrings(s, name, items);
            } catch (const Exception&) {
                check(unread || refusedItem || refusable(s, name + ".Count", {}),
                      "a sound list was refused");
                check(readProbes() == before, "a refused list changed an entry");
                break;
            }
            TStringList back{"x", "y"};
            ini.ReadStrings(s, name, back);
            check(back.Count() == items.Count(), "a list reads back with another count");
            for (int i = 0; i < items.Count(); ++i)
                if (keptWhole(ini.Fence(), items.Get(i)))
                    check(readsBack(ini, back.Get(i), items.Get(i)),
                          "a list item reads back otherwise");
            othersUnchanged(before, s, name);
            break;
        }
        case 4: { // read a list stored by anyone
            const QByteArray s = in.text(), name = in.text();
            TStringList list{"a", " b "};
            ini.ReadStrings(s, name, list);
            check(list.Count() <= TIniGT::MaxListCount, "an unbounded list");
            break;
        }
        case 5:
            ini.BeginUpdate();
            ++depth;
            break;
        case 6:
            if (depth > 0) --depth;
            {
                const bool unread = !ini.ReadProblem().isEmpty();
                const QByteArray file = readAll(path);
                try {
                    ini.EndUpdate();
                } catch (const Exception&) {
                    check(unread, "a sound group was refused");
                    check(readAll(path) == file, "a refused group changed the file");
                }
            }
            break;
        case 7:
            ini.CancelUpdate();
            depth = 0;
            break;
        case 8:
            replaceOutside(path, in.file());
            break;
        case 9:
            ini.SetFence(TIniGTFence(in.byte() % 4));
            break;
        case 10: { // take a key out
            const QByteArray s = in.text(), k = in.text();
            const std::vector<QByteArray> before = readProbes();
            ini.DeleteKey(s, k);
            othersUnchanged(before, s, k);
            probes.push_back({s, k});
            break;
        }
        }
    }

    if (depth == 0) {
        TIniGT fresh(nullptr);
        fresh.SetFileName(path);
        fresh.SetFence(ini.Fence());
        for (const Probe& p : probes)
            check(fresh.ReadString(p.section, p.key, marker) ==
                      ini.ReadString(p.section, p.key, marker),
                  "the kept parse differs from the file");
    }
    return 0;
}
