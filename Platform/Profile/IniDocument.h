#pragma once
#include "Base/Text.h"
#include "Platform/Profile/IniRules.h"
#include "Platform/Profile/NameIndex.h"

#include <QByteArrayView>
#include <deque>
#include <optional>
#include <vector>

// A settings file in memory: every line byte for byte, with its own line end,
// and an index of the sections and keys that reading reaches (IniRules).
//
// The first of duplicate sections or keys wins; keys before the first section
// and in later duplicates of a section are kept but never reached. Changes
// touch only the lines they are about: a changed value rewrites its key line,
// a new key goes after the last key of its section, a new section at the end.
class IniDocument {
public:
    IniDocument() { clear(); }

    // Takes the file's bytes; a UTF-8 byte-order mark at the start is kept but
    // is no part of the first line's meaning.
    void load(const QByteArray& bytes);
    void clear();

    // The value of a key as read, or nullopt when there is no such key.
    std::optional<AnsiString> value(QByteArrayView section, QByteArrayView key) const;
    // Gives a key its value; false when it holds that value already (blanks
    // around either aside), and then nothing changes.
    bool set(QByteArrayView section, QByteArrayView key, QByteArrayView value);

    // The whole file as it would be written.
    QByteArray bytes() const;

private:
    enum class Eol : unsigned char { None, LF, CR, CRLF };
    enum class Kind : unsigned char {
        Plain, // neither a section header nor a key line that reading reaches
        Header,
        Key,
        LaterDuplicate, // lines never reached that end with a later duplicate of a key
    };
    struct Line {
        // Lines from the file point into `loaded_`; a written line owns its text.
        // Lines that reading never reaches, in a row, are kept as one, with the
        // line ends between them in the text.
        QByteArray text;
        Eol eol;
        Kind kind;
        // Key lines: where the value starts, just after the first "=".
        uint32_t valueFrom = 0;
    };
    // A section that reading reaches: its header and every line up to the
    // header of the next one (later duplicates of a section stay inside as
    // plain lines). The lines before the first section form a group without
    // a header.
    struct Group {
        std::vector<Line> lines;
        NameIndex keys;               // key lines by name
        size_t lastKey = 0;           // 0: none (lines[0] is the header)
        mutable size_t lastFound = 0; // the key line last looked up
    };
    struct RawLine {
        qsizetype length; // without the line end
        Eol eol;
        qsizetype next; // where the next line starts
    };

    // Reading the file.
    static RawLine lineAt(const QByteArray& bytes, qsizetype from);
    void fileLine(qsizetype from, const RawLine& line, bool& keysReached);
    void keepLine(qsizetype from, qsizetype length, Eol eol, Kind kind, uint32_t valueFrom = 0);

    // Finding sections and keys.
    const Group* section(QByteArrayView name) const;
    Group* section(QByteArrayView name);
    QByteArrayView sectionName(size_t group) const;
    size_t findKey(const Group& group, QByteArrayView key) const;
    static QByteArrayView keyOf(const Line& line);
    static bool isKeyNamed(const Line& line, QByteArrayView name);

    // Writing.
    Group& addSection(QByteArrayView name, QByteArray header);
    Group& sectionToWrite(QByteArrayView name);
    static Line keyLine(QByteArrayView key, QByteArrayView value, Eol eol);
    void insertLine(Group& group, size_t at, Line line);
    Line* lastLine();

    QByteArray loaded_; // the bytes read, which the lines from the file point into
    std::deque<Group> groups_;
    NameIndex sections_;             // groups by their section's name
    mutable QByteArray lastSection_; // the section last looked up, as given
    mutable const Group* lastGroup_ = nullptr;
    Eol newEol_ = Eol::CRLF; // new lines take the file's first line end
};
