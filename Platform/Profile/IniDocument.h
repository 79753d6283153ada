#pragma once
#include "Base/Text.h"
#include "Platform/Profile/IniRules.h"
#include "Platform/Profile/NameIndex.h"

#include <QByteArrayView>
#include <QList>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

// A settings file in memory: its bytes kept once, as read, and an index of
// the sections that reading reaches (IniRules). A section's lines are split
// and its keys indexed only when it is first looked up, so a file of
// millions of lines that nobody asks for costs little more than its bytes.
//
// The first of duplicate sections or keys wins; keys before the first section
// and in later duplicates of a section are kept but never reached. Changes
// touch only the lines they are about: a changed value rewrites its key line,
// a new key goes after the last key of its section, a new section at the end,
// a key taken out loses its line alone.
// Files and lines up to 256 MiB (larger ones raise std::length_error).
class IniDocument {
public:
    IniDocument() { clear(); }
    // A copy shares the bytes read; only the lines of sections already
    // looked up are copied.
    IniDocument(const IniDocument& other);
    IniDocument& operator=(const IniDocument& other);

    // Takes the file's bytes; a UTF-8 byte-order mark at the start is kept but
    // is no part of the first line's meaning.
    void load(const QByteArray& bytes);
    void clear();

    // The value of a key as read, or nullopt when there is no such key.
    std::optional<AnsiString> value(QByteArrayView section, QByteArrayView key) const;
    // The values of a list's keys, `prefix` followed by 0 to n - 1, as value()
    // reads them, each handed to `item(i, &text)` as a view into the document
    // (good until it changes), or to `item(i, nullptr)` for a missing key.
    // Keys in file order are taken in one walk of the section; others are
    // looked up.
    void list(QByteArrayView section, QByteArrayView prefix, int n,
              const std::function<void(int, const QByteArrayView*)>& item) const;
    // Whether reading reaches a section of that name; its lines are not
    // split for this.
    bool hasSection(QByteArrayView section) const;
    // Gives a key its value; false when it holds that value already (blanks
    // around either aside), and then nothing changes.
    bool set(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    // Takes a key's line out of the file; false when there is no such key.
    // The section's header stays, and so does every other line.
    bool remove(QByteArrayView section, QByteArrayView key);

    // The whole file as it would be written.
    QByteArray bytes() const;
    // The same in pieces, in file order, each handed to `piece` (which gives
    // false to stop): runs of the bytes read and the lines written since, so
    // that a save copies nothing of the whole. False when stopped.
    bool write(const std::function<bool(QByteArrayView)>& piece) const;

private:
    enum class Eol : unsigned char { None, LF, CR, CRLF };
    enum class Kind : unsigned char {
        Plain, // neither a section header nor a key line that reading reaches
        Header,
        Key,
        LaterDuplicate, // lines never reached that end with a later duplicate of a key
    };
    // A line of a section that has been looked up, in eight bytes: where its
    // text is (in the bytes read, or a text written since), its length, line
    // end and kind. Lines that reading never reaches, in a row, are kept as
    // one, with the line ends between them in the text. A key line taken out
    // stays in its place as a plain line of no text and no line end (gone),
    // so that no position the key index holds moves.
    struct Line {
        static constexpr uint32_t Written = 0x80000000u; // `from` is an index into texts_
        uint32_t from;
        uint32_t length : 28;
        uint32_t eol : 2;
        uint32_t kind : 2;
        Eol lineEnd() const { return Eol(eol); }
        Kind what() const { return Kind(kind); }
        // The masks only say to the compiler what the load's checks ensure.
        void setLength(uint32_t n) { length = n & 0x0FFFFFFFu; }
        void setLineEnd(Eol e) { eol = uint32_t(e) & 3u; }
        void setKind(Kind k) { kind = uint32_t(k) & 3u; }
        bool gone() const { return what() == Kind::Plain && length == 0 && lineEnd() == Eol::None; }
        static Line make(uint32_t from, uint32_t length, Eol e, Kind k) {
            Line line{from, 0, 0, 0};
            line.setLength(length);
            line.setLineEnd(e);
            line.setKind(k);
            return line;
        }
    };
    static_assert(sizeof(Line) == 8);
    // A section that reading reaches, once looked up: its header and every
    // line up to the header of the next one (later duplicates of a section
    // stay inside as plain lines). The lines before the first section form a
    // group without a header.
    struct Section {
        QList<Line> lines;              // grown in place, never copied whole
        NameIndex keys;                 // key lines by name
        uint32_t lastKey = 0;           // 0: none (lines[0] is the header)
        mutable uint32_t lastFound = 0; // the key line last looked up
        bool laterDuplicates = false;   // some key comes again, unreached
    };
    struct RawLine {
        qsizetype length; // without the line end
        Eol eol;
        qsizetype next; // where the next line starts
    };

    // Reading the file.
    // `nextLf` remembers where the next LF is, so that reading on in the same
    // bytes never searches past it again (a file of CR line ends stays linear).
    static RawLine lineAt(QByteArrayView bytes, qsizetype from, qsizetype& nextLf);
    void keepLine(Section& section, qsizetype from, qsizetype length, Eol eol, Kind kind) const;
    // A group's lines and key index, made at its first look-up.
    Section& split(uint32_t group) const;
    qsizetype groupEnd(uint32_t group) const;

    // Finding sections and keys.
    const Section* section(QByteArrayView name) const;
    Section* section(QByteArrayView name);
    QByteArrayView sectionName(size_t group) const;
    QByteArrayView text(const Line& line) const;
    uint32_t findKey(const Section& section, QByteArrayView key) const;
    QByteArrayView keyOf(const Line& line) const;
    bool isKeyNamed(const Line& line, QByteArrayView name) const;
    // A key line of exactly these bytes before its "=" (`name` holds no "=").
    bool isKeySpelled(const Line& line, QByteArrayView name) const;

    // Writing.
    Section& sectionToWrite(QByteArrayView name);
    Line keyLine(QByteArrayView key, QByteArrayView value, Eol eol,
                 const Line* replacing = nullptr);
    Line newLine(QByteArray text, Eol eol, Kind kind, const Line* replacing = nullptr);
    void insertLine(Section& section, uint32_t at, Line line);
    // The file's last line lacks a line end; a line taken out is none.
    static bool endsWithoutEol(const Line& line) {
        return line.lineEnd() == Eol::None && line.length > 0;
    }

    QByteArray loaded_; // the bytes read
    // Per group, where its header starts in `loaded_` (the end of `loaded_`
    // for a section added since); `Split` once its lines are in `split_`.
    static constexpr uint32_t Split = 0x80000000u;
    mutable QList<uint32_t> groups_;
    mutable std::unordered_map<uint32_t, Section> split_; // groups looked up, by number
    std::vector<QByteArray> texts_;  // lines written since; a line rewritten again keeps its slot
    NameIndex sections_;             // groups by their section's name
    mutable QByteArray lastSection_; // the section last looked up, as given
    mutable const Section* lastGroup_ = nullptr;
    Eol newEol_ = Eol::CRLF; // new lines take the file's first line end
};
