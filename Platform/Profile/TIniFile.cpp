#include "Platform/Profile/TIniFile.h"

#include "Platform/Profile/IniRules.h"
#include "Platform/System/FileAccess.h"
#include "Platform/System/FileReplace.h"
#include "Platform/System/Log.h"
#include "Platform/Vcl/Exception.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

enum Eol : uint8_t { eolNone, eolLF, eolCR, eolCRLF };

constexpr const char* eolText(uint8_t e) {
    return e == eolLF ? "\n" : e == eolCR ? "\r" : e == eolCRLF ? "\r\n" : "";
}
constexpr qsizetype eolSize(uint8_t e) {
    return e == eolCRLF ? 2 : e == eolNone ? 0 : 1;
}

// The blanks trimmed around names and values: space and tab, and the control
// bytes that old editors leave (vertical tab, form feed, the end-of-file mark).
constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}

constexpr unsigned char foldAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 0x20) : c;
}

void trimBlanks(const char*& p, qsizetype& n) {
    while (n > 0 && isBlank(p[0]))
        ++p, --n;
    while (n > 0 && isBlank(p[n - 1]))
        --n;
}

// Names match ignoring ASCII letter case; a double-byte character is compared
// as it is, so its second byte (which may lie in A-Z) is never folded.
template <typename F> void forFolded(const char* p, qsizetype n, F f) {
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (Cp932::isLeadByte(c) && i + 1 < n) {
            f(c);
            f(static_cast<unsigned char>(p[++i]));
        } else {
            f(foldAscii(c));
        }
    }
}

uint32_t nameHash(const char* p, qsizetype n, int section) {
    uint64_t h = 0xcbf29ce484222325ull ^ (uint64_t(uint32_t(section)) * 0x9E3779B97F4A7C15ull);
    forFolded(p, n, [&h](unsigned char c) { h = (h ^ c) * 0x100000001b3ull; });
    h ^= h >> 31;
    h *= 0x7fb5d329728ea185ull;
    h ^= h >> 27;
    return uint32_t(h);
}

bool sameName(const char* a, qsizetype an, const char* b, qsizetype bn) {
    if (an != bn) return false;
    for (qsizetype i = 0; i < an; ++i) {
        const auto c = static_cast<unsigned char>(a[i]);
        const auto d = static_cast<unsigned char>(b[i]);
        if (Cp932::isLeadByte(c) && i + 1 < an) {
            if (c != d || a[i + 1] != b[i + 1]) return false;
            ++i;
        } else if (foldAscii(c) != foldAscii(d)) {
            return false;
        }
    }
    return true;
}

QByteArray foldedName(const char* p, qsizetype n) {
    QByteArray out;
    out.reserve(n);
    forFolded(p, n, [&out](unsigned char c) { out.append(char(c)); });
    return out;
}

using FileAccess::Problem;

QString problemText(int why, bool reading) {
    return FileAccess::Reason(why, reading, TIniFile::MaxFileSize);
}

EIniWriteError writeError(const AnsiString& path, int why) {
    qCInfo(lcSettings).noquote() << "settings file" << QFile::decodeName(path)
                                 << "not written:" << problemText(why, false);
    return EIniWriteError(path, problemText(why, false), why == Problem::Unread);
}

// One matching pair of double or single quotes comes off.
AnsiString unquoted(const char* p, qsizetype n) {
    if (n >= 2 && (p[0] == '"' || p[0] == '\'') && p[n - 1] == p[0]) {
        ++p;
        n -= 2;
    }
    return AnsiString(p, n);
}

} // namespace

struct TIniFile::Impl {
    // Offsets are 32-bit; a file this large is not a settings file.
    static constexpr qsizetype maxBytes = INT32_MAX;

    // One line of the file: its text (without the line end) lies either in
    // the bytes read from disk or in the arena of texts written since.
    struct Line {
        uint32_t off;
        uint32_t len;
        int32_t keyOff; // key lines: the key, blanks trimmed
        int32_t keyLen;
        int32_t valOff; // key lines: just after the "="; -1 for other lines
        int32_t next;
        int32_t section; // key lines: the section they belong to
        uint8_t eol;
        bool inArena;
        bool shadowed; // a later duplicate of a key in its section
        bool plain;    // lines that nothing reads or writes, kept as one span

        static Line of(qsizetype off, qsizetype len, uint8_t eol, bool inArena) {
            return {uint32_t(off), uint32_t(len), 0, 0, -1, -1, -1, eol, inArena, false, false};
        }
    };
    // Lines in chunks that never move: growing copies nothing and touches no
    // memory twice.
    class LineStore {
    public:
        Line& operator[](size_t i) { return chunks_[i >> shift][i & mask]; }
        const Line& operator[](size_t i) const { return chunks_[i >> shift][i & mask]; }
        size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        void push_back(const Line& l) {
            if ((size_ >> shift) == chunks_.size()) chunks_.emplace_back(new Line[mask + 1]);
            (*this)[size_++] = l;
        }
        void pop_back() { --size_; }
        void clear() {
            chunks_.clear();
            size_ = 0;
        }

    private:
        static constexpr size_t shift = 14;
        static constexpr size_t mask = (size_t(1) << shift) - 1;
        std::vector<std::unique_ptr<Line[]>> chunks_;
        size_t size_ = 0;
    };
    // Open-addressing index of the key lines. Zeroed memory is an empty
    // table, so a fresh one costs nothing until it is used.
    struct Slot {
        uint32_t hash;
        int32_t line; // line index + 1; 0: empty
    };
    struct SlotTable {
        Slot* cells = nullptr;
        size_t size = 0;
        size_t used = 0;
        SlotTable() = default;
        SlotTable(const SlotTable&) = delete;
        SlotTable& operator=(const SlotTable&) = delete;
        ~SlotTable() { std::free(cells); }
        void reset(size_t n) {
            std::free(cells);
            cells = static_cast<Slot*>(std::calloc(n, sizeof(Slot)));
            if (!cells) throw std::bad_alloc();
            size = n;
            used = 0;
        }
        void swap(SlotTable& o) {
            std::swap(cells, o.cells);
            std::swap(size, o.size);
            std::swap(used, o.used);
        }
        // Room for one more key at a load of at most 0.7.
        bool full() const { return (used + 1) * 10 > size * 7; }
        static size_t sizeFor(size_t keys) {
            size_t n = 16;
            while (n * 7 < keys * 10)
                n *= 2;
            return n;
        }
    };
    struct Section {
        int header;
        int firstKey;
        int lastKey;
    };
    enum class State { Unknown, Absent, Loaded, Unreadable };

    AnsiString path;
    State state = State::Unknown;
    int problem = Problem::NoProblem; // why an Unreadable file could not be read
    bool overwriteAllowed = false;    // the user said an unreadable file may be replaced
    FileAccess::Stamp id;
    QByteArray base;
    QByteArray arena;
    LineStore lines;
    int head = -1;
    int tail = -1;
    std::vector<Section> sections;
    QHash<QByteArray, int> sectionIndex; // folded name -> first section of that name
    SlotTable keys;
    int lastHit = -1; // lists are read and written in file order: try the next line first
    uint8_t newEol = eolCRLF;
    int depth = 0;
    bool dirty = false;
    AnsiString cachedSectionArg;
    int cachedSection = -1;
    bool cacheValid = false;

    const char* text(const Line& l) const { return (l.inArena ? arena : base).constData() + l.off; }

    void clear() {
        base.clear();
        arena.clear();
        lines.clear();
        head = tail = -1;
        sections.clear();
        sectionIndex.clear();
        keys.reset(16);
        lastHit = -1;
        newEol = eolCRLF;
        cacheValid = false;
    }

    // Reads the file again when it is not the one the snapshot came from.
    void sync() {
        const FileAccess::Stamp now = FileAccess::StampOf(path);
        if (state != State::Unknown && now == id) return;
        clear();
        dirty = false;
        id = now;
        problem = Problem::NoProblem;
        if (FileAccess::OwnedByOthers(path)) {
            state = State::Unreadable;
            problem = Problem::OthersFile;
            logUnread();
            return;
        }
        if (!now.exists || !now.regular) {
            state = State::Absent;
            return;
        }
        FileAccess::Contents file = FileAccess::ReadWhole(path, MaxFileSize);
        if (!file.bytes) {
            state = State::Unreadable; // never replaced by what little we know of it
            problem = file.problem;
            logUnread();
            return;
        }
        id = file.stamp;
        base = std::move(*file.bytes);
        parse();
        state = State::Loaded;
    }

    void logUnread() const {
        qCInfo(lcSettings).noquote() << "settings file" << QFile::decodeName(path)
                                     << "refused:" << problemText(problem, true);
    }

    void dropPending() {
        clear();
        dirty = false;
        state = State::Unknown;
    }

    void parse() {
        const char* d = base.constData();
        const qsizetype n = base.size();
        // Every key line holds a "=": enough room for all of them at once.
        keys.reset(SlotTable::sizeFor(size_t(std::count(d, d + n, '='))));
        // Keys wait a few lines before they go in, while their cells are
        // fetched into the cache.
        constexpr int ahead = 8;
        Slot pending[ahead];
        auto find = [d, n](char c, qsizetype from) {
            const void* hit = std::memchr(d + from, c, size_t(n - from));
            return hit ? static_cast<const char*>(hit) - d : n;
        };
        qsizetype nextLF = -1, nextCR = -1;
        int section = -1;
        bool eolKnown = false;
        size_t queued = 0, done = 0;
        for (qsizetype pos = 0; pos < n;) {
            if (nextLF < pos) nextLF = find('\n', pos);
            if (nextCR < pos) nextCR = find('\r', pos);
            const qsizetype end = std::min(nextLF, nextCR);
            uint8_t eol = eolNone;
            qsizetype after = n;
            if (end < n && d[end] == '\n') {
                eol = eolLF;
                after = end + 1;
            } else if (end < n) {
                const bool crlf = end + 1 < n && d[end + 1] == '\n';
                eol = crlf ? eolCRLF : eolCR;
                after = end + (crlf ? 2 : 1);
            }
            if (!eolKnown && eol != eolNone) {
                newEol = eol;
                eolKnown = true;
            }
            Line l = Line::of(pos, end - pos, eol, false);
            l.next = int32_t(lines.size() + 1);
            lines.push_back(l);
            const int index = int(lines.size()) - 1;
            // A UTF-8 byte-order mark before the first line is no part of it.
            const int32_t from =
                pos == 0 && n >= 3 && std::memcmp(d, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
            const bool key = classify(index, section, from);
            if (!key && (sections.empty() || sections.back().header != index)) {
                // Blank lines, comments and lines that mean nothing, and the
                // keys no section reaches: one span, whatever their number.
                Line& l = lines[size_t(index)];
                l.valOff = -1;
                l.plain = true;
                if (index > 0 && lines[size_t(index - 1)].plain) {
                    Line& span = lines[size_t(index - 1)];
                    span.len = uint32_t(pos + l.len - span.off);
                    span.eol = l.eol;
                    lines.pop_back();
                }
            } else if (key) {
                const Line& k = lines[size_t(index)];
                const uint32_t h = nameHash(d + k.off + k.keyOff, k.keyLen, section);
                __builtin_prefetch(&keys.cells[h & (keys.size - 1)]);
                if (queued - done == ahead) {
                    const Slot& s = pending[done++ % ahead];
                    if (!insertKey(s.hash, s.line - 1)) lines[size_t(s.line - 1)].shadowed = true;
                }
                pending[queued++ % ahead] = {h, index + 1};
            }
            pos = after;
        }
        while (done < queued) {
            const Slot& s = pending[done++ % ahead];
            if (!insertKey(s.hash, s.line - 1)) lines[size_t(s.line - 1)].shadowed = true;
        }
        if (!lines.empty()) lines[lines.size() - 1].next = -1;
        head = lines.empty() ? -1 : 0;
        tail = int(lines.size()) - 1;
    }

    // Marks a line as a section header or a key line; true for a key line.
    // A header is "[" after any blanks and a "]" later in the line: the name
    // lies between the "[" and the last "]", blanks trimmed. A key line holds a "=": the key
    // is what precedes the first "=", blanks trimmed. Anything else is kept
    // but means nothing.
    bool classify(int index, int& section, int32_t from) {
        Line& l = lines[size_t(index)];
        const char* p = text(l);
        int32_t s = from;
        const auto len = int32_t(l.len);
        while (s < len && isBlank(p[s]))
            ++s;
        if (s < len && p[s] == '[') {
            int32_t close = -1;
            for (int32_t i = s + 1; i < len; ++i) {
                if (Cp932::isLeadByte(static_cast<unsigned char>(p[i])) && i + 1 < len)
                    ++i;
                else if (p[i] == ']')
                    close = i;
            }
            if (close >= 0) {
                const char* name = p + s + 1;
                qsizetype n = close - s - 1;
                trimBlanks(name, n);
                section = addSection(index, name, n);
                return false;
            }
        }
        const void* eq = std::memchr(p + s, '=', size_t(len - s));
        if (!eq) return false;
        const auto e = int32_t(static_cast<const char*>(eq) - p);
        int32_t keyEnd = e;
        while (keyEnd > s && isBlank(p[keyEnd - 1]))
            --keyEnd;
        l.keyOff = s;
        l.keyLen = keyEnd - s;
        l.valOff = e + 1;
        l.section = section;
        if (section < 0) return false; // no section reaches it
        Section& sec = sections[size_t(section)];
        if (sec.firstKey < 0) sec.firstKey = index;
        sec.lastKey = index;
        return true;
    }

    // A new section, or -1 for a later one of a name already there: only
    // the first is ever read or written.
    int addSection(int header, const char* name, qsizetype n) {
        const QByteArray key = foldedName(name, n);
        if (sectionIndex.contains(key)) return -1;
        const int s = int(sections.size());
        sections.push_back({header, -1, -1});
        sectionIndex.insert(key, s);
        return s;
    }

    // Indexes a key line unless its section has that key already (the first
    // one wins); false then.
    bool insertKey(uint32_t h, int index) {
        if (keys.full()) grow();
        const Line& l = lines[size_t(index)];
        const char* k = text(l) + l.keyOff;
        const size_t mask = keys.size - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            Slot& slot = keys.cells[i];
            if (slot.line == 0) {
                slot = {h, index + 1};
                ++keys.used;
                return true;
            }
            if (slot.hash == h && sameKey(slot.line - 1, l.section, k, l.keyLen)) return false;
        }
    }

    void grow() {
        SlotTable bigger;
        bigger.reset(keys.size * 2);
        const size_t mask = bigger.size - 1;
        for (size_t j = 0; j < keys.size; ++j) {
            const Slot& s = keys.cells[j];
            if (s.line == 0) continue;
            size_t i = s.hash & mask;
            while (bigger.cells[i].line != 0)
                i = (i + 1) & mask;
            bigger.cells[i] = s;
        }
        bigger.used = keys.used;
        keys.swap(bigger);
    }

    bool sameKey(int index, int section, const char* k, qsizetype n) const {
        const Line& l = lines[size_t(index)];
        return l.section == section && sameName(text(l) + l.keyOff, l.keyLen, k, n);
    }

    bool isKey(int index, int section, const char* k, qsizetype n) const {
        if (index < 0) return false;
        const Line& l = lines[size_t(index)];
        return l.valOff >= 0 && !l.shadowed && sameKey(index, section, k, n);
    }

    int findKey(int section, const char* k, qsizetype n) {
        if (lastHit >= 0 && isKey(lines[size_t(lastHit)].next, section, k, n))
            return lastHit = lines[size_t(lastHit)].next;
        if (isKey(sections[size_t(section)].firstKey, section, k, n))
            return lastHit = sections[size_t(section)].firstKey;
        const uint32_t h = nameHash(k, n, section);
        const size_t mask = keys.size - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot& slot = keys.cells[i];
            if (slot.line == 0) return -1;
            if (slot.hash == h && sameKey(slot.line - 1, section, k, n))
                return lastHit = slot.line - 1;
        }
    }

    int findSection(const AnsiString& arg, const char* name, qsizetype n) {
        if (cacheValid && arg == cachedSectionArg) return cachedSection;
        cachedSection = sectionIndex.value(foldedName(name, n), -1);
        cachedSectionArg = arg;
        cacheValid = true;
        return cachedSection;
    }

    // The line of a key, or -1.
    int lookup(const AnsiString& section, const AnsiString& ident) {
        const char* s = section.constData();
        qsizetype sn = section.size();
        trimBlanks(s, sn);
        const int sec = findSection(section, s, sn);
        if (sec < 0) return -1;
        const char* k = ident.constData();
        qsizetype kn = ident.size();
        trimBlanks(k, kn);
        return findKey(sec, k, kn);
    }

    AnsiString value(int index) const {
        const Line& l = lines[size_t(index)];
        const char* p = text(l) + l.valOff;
        qsizetype n = qsizetype(l.len) - l.valOff;
        // A NUL ends the value, as it ends the text the profile API hands back.
        if (const void* nul = std::memchr(p, '\0', size_t(n)))
            n = static_cast<const char*>(nul) - p;
        trimBlanks(p, n);
        return unquoted(p, n);
    }

    // Room for n more bytes in the arena, so that texts inside it stay put
    // while they are appended to it.
    void arenaRoom(qsizetype n) {
        if (arena.size() + n > maxBytes) throw writeError(path, Problem::TooLarge);
        if (arena.capacity() - arena.size() < n)
            arena.reserve(std::min(maxBytes, std::max(arena.size() + n, 2 * arena.capacity())));
    }

    int appendLine(const char* a, qsizetype an, const char* b, qsizetype bn, const char* c,
                   qsizetype cn) {
        arenaRoom(an + bn + cn);
        lines.push_back(Line::of(arena.size(), an + bn + cn, newEol, true));
        arena.append(a, an).append(b, bn).append(c, cn);
        return int(lines.size()) - 1;
    }

    void linkAfter(int anchor, int index) {
        if (anchor < 0) {
            lines[size_t(index)].next = head;
            head = index;
            if (tail < 0) tail = index;
            return;
        }
        Line& a = lines[size_t(anchor)];
        if (a.eol == eolNone) a.eol = newEol; // the last line gains a line end
        lines[size_t(index)].next = a.next;
        a.next = index;
        if (tail == anchor) tail = index;
    }

    void put(const AnsiString& section, const AnsiString& ident, const AnsiString& val) {
        const char* s = section.constData();
        qsizetype sn = section.size();
        trimBlanks(s, sn);
        const char* k = ident.constData();
        qsizetype kn = ident.size();
        trimBlanks(k, kn);

        int sec = findSection(section, s, sn);
        if (sec >= 0) {
            const int at = findKey(sec, k, kn);
            if (at >= 0) {
                Line& l = lines[size_t(at)];
                // The value the line has already leaves it (and the file) as
                // it is; the blanks around either are layout.
                const char* was = text(l) + l.valOff;
                qsizetype wasLen = qsizetype(l.len) - l.valOff;
                trimBlanks(was, wasLen);
                const char* now = val.constData();
                qsizetype nowLen = val.size();
                trimBlanks(now, nowLen);
                if (wasLen == nowLen && std::memcmp(was, now, size_t(nowLen)) == 0) return;
                dirty = true;
                // Same line, same key spelling, new value.
                const int32_t keyLen = l.keyLen;
                arenaRoom(keyLen + 1 + val.size());
                const qsizetype off = arena.size();
                arena.append(text(l) + l.keyOff, keyLen).append('=').append(val);
                l.off = uint32_t(off);
                l.len = uint32_t(keyLen + 1 + val.size());
                l.keyOff = 0;
                l.valOff = keyLen + 1;
                l.inArena = true;
                return;
            }
        } else {
            dirty = true;
            const int header = appendLine("[", 1, s, sn, "]", 1);
            linkAfter(tail, header);
            sec = addSection(header, s, sn);
            cacheValid = false;
        }
        dirty = true;
        const int index = appendLine(k, kn, "=", 1, val.constData(), val.size());
        Line& l = lines[size_t(index)];
        l.keyLen = int32_t(kn);
        l.valOff = int32_t(kn + 1);
        l.section = sec;
        Section& where = sections[size_t(sec)];
        linkAfter(where.lastKey >= 0 ? where.lastKey : where.header, index);
        if (where.firstKey < 0) where.firstKey = index;
        where.lastKey = index;
        insertKey(nameHash(k, kn, sec), index);
        lastHit = index;
    }

    QByteArray serialize() const {
        qsizetype total = 0;
        for (int i = head; i >= 0; i = lines[size_t(i)].next)
            total += lines[size_t(i)].len + eolSize(lines[size_t(i)].eol);
        QByteArray out(total, Qt::Uninitialized);
        char* o = out.data();
        for (int i = head; i >= 0; i = lines[size_t(i)].next) {
            const Line& l = lines[size_t(i)];
            std::memcpy(o, text(l), l.len);
            o += l.len;
            std::memcpy(o, eolText(l.eol), size_t(eolSize(l.eol)));
            o += eolSize(l.eol);
        }
        return out;
    }

    void save() {
        if (state == State::Unreadable) {
            // A file that could not be read is replaced only when the user
            // said so, and never one that is too large or another user's.
            const bool never = problem == Problem::TooLarge || problem == Problem::OthersFile;
            if (!overwriteAllowed || never) {
                const int why = never ? problem : Problem::Unread;
                dropPending();
                throw writeError(path, why);
            }
        }
        QByteArray bytes = serialize();
        const qsizetype written = bytes.size();
        if (const int why = ReplaceFile(path, bytes)) {
            dropPending();
            throw writeError(path, why);
        }
        dirty = false;
        id = FileAccess::StampOf(path);
        state = id.exists ? State::Loaded : State::Unknown;
        // Rewritten lines pile up in the arena; start afresh from what was
        // saved once they outweigh it.
        if (arena.size() > 2 * written + (1 << 20)) {
            clear();
            base = std::move(bytes);
            parse();
        }
    }
};

EIniWriteError::EIniWriteError(const AnsiString& path, const QString& reason, bool unreadFile)
    : Exception(QStringLiteral("%1 に書き込めません: %2").arg(QFile::decodeName(path), reason)),
      path_(path), reason_(reason), unreadFile_(unreadFile) {}

TIniFile::TIniFile(const AnsiString& fileName) : d(std::make_unique<Impl>()) {
    d->path = fileName;
    d->clear();
}

TIniFile::~TIniFile() = default;

const AnsiString& TIniFile::FileName() const {
    return d->path;
}

AnsiString TIniFile::ReadString(const AnsiString& Section, const AnsiString& Ident,
                                const AnsiString& Default) {
    if (d->depth == 0) d->sync();
    const int at = d->lookup(Section, Ident);
    if (at >= 0) return d->value(at);
    qsizetype n = Default.size();
    while (n > 0 && isBlank(Default[n - 1]))
        --n;
    return unquoted(Default.constData(), n);
}

void TIniFile::WriteString(const AnsiString& Section, const AnsiString& Ident,
                           const AnsiString& Value) {
    CheckEntry(Section, Ident, Value);
    if (d->depth > 0) {
        d->put(Section, Ident, Value);
        return;
    }
    d->sync();
    d->put(Section, Ident, Value);
    if (d->dirty) d->save();
}

int TIniFile::ReadInteger(const AnsiString& Section, const AnsiString& Ident, int Default) {
    return StrToInt(ReadString(Section, Ident, AnsiString())).value_or(Default);
}

void TIniFile::WriteInteger(const AnsiString& Section, const AnsiString& Ident, int Value) {
    WriteString(Section, Ident, AnsiString::number(Value));
}

void TIniFile::BeginUpdate() {
    if (d->depth++ == 0) d->sync();
}

void TIniFile::EndUpdate() {
    if (d->depth == 0) return;
    if (--d->depth == 0 && d->dirty) d->save();
}

void TIniFile::CancelUpdate() {
    if (d->depth == 0) return;
    d->depth = 0;
    if (d->dirty) d->dropPending();
}

bool TIniFile::Updating() const {
    return d->depth > 0;
}

QString TIniFile::ReadProblem() {
    if (d->depth == 0) d->sync();
    if (d->state != Impl::State::Unreadable) return {};
    return QStringLiteral("%1 を読み込めません: %2")
        .arg(QFile::decodeName(d->path), problemText(d->problem, true));
}

void TIniFile::AllowOverwrite() {
    d->overwriteAllowed = true;
}

void TIniFile::CheckEntry(const AnsiString& Section, const AnsiString& Ident,
                          const AnsiString& Value) {
    IniRules::checkEntry(Section, Ident, Value);
}

std::optional<int> TIniFile::StrToInt(const AnsiString& text) {
    return IniRules::toInt(text);
}
