#include "Platform/Profile/IniDocument.h"

#include <algorithm>

using IniRules::LineMeaning;

namespace {

const QByteArray byteOrderMark("\xEF\xBB\xBF");

} // namespace

void IniDocument::clear() {
    lastGroup_ = nullptr;
    groups_.clear();
    groups_.emplace_back(); // the lines before the first section
    sections_ = {};
    loaded_.clear();
    newEol_ = Eol::CRLF;
}

// ---- Reading the file ----

IniDocument::RawLine IniDocument::lineAt(const QByteArray& bytes, qsizetype from) {
    const QByteArrayView rest = QByteArrayView(bytes).sliced(from);
    qsizetype length = rest.indexOf('\n');
    if (length < 0) length = rest.size();
    if (const qsizetype cr = rest.first(length).indexOf('\r'); cr >= 0) length = cr;
    const qsizetype end = from + length;
    if (end == bytes.size()) return {length, Eol::None, end};
    if (bytes[end] == '\n') return {length, Eol::LF, end + 1};
    if (end + 1 < bytes.size() && bytes[end + 1] == '\n') return {length, Eol::CRLF, end + 2};
    return {length, Eol::CR, end + 1};
}

void IniDocument::load(const QByteArray& bytes) {
    clear();
    loaded_ = bytes;
    qsizetype pos = 0;
    // The mark is kept as a line of its own without a line end: the bytes
    // stay as they are, and the first line means what it says.
    if (bytes.startsWith(byteOrderMark)) {
        keepLine(0, byteOrderMark.size(), Eol::None, Kind::Plain);
        pos = byteOrderMark.size();
    }
    bool eolSeen = false;
    bool keysReached = false; // keys before the first section are not
    while (pos < bytes.size()) {
        const RawLine line = lineAt(bytes, pos);
        if (line.eol != Eol::None && !eolSeen) {
            newEol_ = line.eol;
            eolSeen = true;
        }
        fileLine(pos, line, keysReached);
        pos = line.next;
    }
}

void IniDocument::fileLine(qsizetype from, const RawLine& line, bool& keysReached) {
    const QByteArrayView text = QByteArrayView(loaded_).sliced(from, line.length);
    const LineMeaning meaning = IniRules::classify(text);
    if (meaning.kind == LineMeaning::Section) {
        // Only the first section of a name is reached; a later one and its
        // keys stay in the group before it as plain lines.
        keysReached = sections_.add(meaning.name, groups_.size(),
                                    [this](size_t group) { return sectionName(group); });
        if (keysReached) groups_.emplace_back();
        keepLine(from, line.length, line.eol, keysReached ? Kind::Header : Kind::Plain);
    } else if (meaning.kind == LineMeaning::Key && keysReached) {
        // Indexed as it comes, so that a later duplicate, which reading never
        // reaches, joins the lines around it rather than taking a line of its
        // own: a file of one key again and again costs little more than its
        // bytes.
        Group& group = groups_.back();
        const auto nameAt = [&group](size_t at) { return keyOf(group.lines[at]); };
        const bool first = group.keys.add(meaning.name, group.lines.size(), nameAt);
        keepLine(from, line.length, line.eol, first ? Kind::Key : Kind::LaterDuplicate,
                 uint32_t(meaning.value.data() - text.data()));
        group.lastKey = group.lines.size() - 1; // a later duplicate still counts as the last key
    } else {
        keepLine(from, line.length, line.eol, Kind::Plain);
    }
}

void IniDocument::keepLine(qsizetype from, qsizetype length, Eol eol, Kind kind,
                           uint32_t valueFrom) {
    std::vector<Line>& lines = groups_.back().lines;
    // Lines that reading never reaches join the run before them; a run that
    // ends with a later duplicate key takes no plain line after it, so that a
    // new key still goes right after the section's last key line.
    const bool unreached = kind == Kind::Plain || kind == Kind::LaterDuplicate;
    if (unreached && !lines.empty() &&
        (lines.back().kind == Kind::Plain ||
         (lines.back().kind == Kind::LaterDuplicate && kind == Kind::LaterDuplicate))) {
        Line& run = lines.back();
        const qsizetype runFrom = run.text.constData() - loaded_.constData();
        run.text = QByteArray::fromRawData(run.text.constData(), from + length - runFrom);
        run.eol = eol;
        run.kind = kind;
        return;
    }
    lines.push_back(
        {QByteArray::fromRawData(loaded_.constData() + from, length), eol, kind, valueFrom});
}

// ---- Finding sections and keys ----

QByteArrayView IniDocument::sectionName(size_t group) const {
    return IniRules::classify(groups_[group].lines.front().text).name;
}

const IniDocument::Group* IniDocument::section(QByteArrayView name) const {
    // Reads and writes come section by section: the last answer first.
    if (lastGroup_ && name == lastSection_) return lastGroup_;
    const size_t at = sections_.find(name, [this](size_t group) { return sectionName(group); });
    if (!at) return nullptr;
    lastSection_ = name.toByteArray();
    return lastGroup_ = &groups_[at];
}

IniDocument::Group* IniDocument::section(QByteArrayView name) {
    return const_cast<Group*>(std::as_const(*this).section(name));
}

QByteArrayView IniDocument::keyOf(const Line& line) {
    return IniRules::trimmed(QByteArrayView(line.text).first(line.valueFrom - 1));
}

bool IniDocument::isKeyNamed(const Line& line, QByteArrayView name) {
    return line.kind == Kind::Key && IniRules::sameName(keyOf(line), name);
}

size_t IniDocument::findKey(const Group& group, QByteArrayView key) const {
    // Lists are read and written in file order: the line after the last key
    // found, and the section's first line, are tried before the index.
    for (const size_t at : {group.lastFound + 1, size_t(1)}) {
        if (at < group.lines.size() && isKeyNamed(group.lines[at], key))
            return group.lastFound = at;
    }
    const size_t at =
        group.keys.find(key, [&group](size_t line) { return keyOf(group.lines[line]); });
    return at ? (group.lastFound = at) : 0;
}

std::optional<AnsiString> IniDocument::value(QByteArrayView sectionName, QByteArrayView key) const {
    const Group* group = section(sectionName);
    if (!group) return std::nullopt;
    const size_t at = findKey(*group, key);
    if (!at) return std::nullopt;
    const Line& line = group->lines[at];
    return IniRules::valueOf(QByteArrayView(line.text).sliced(line.valueFrom));
}

// ---- Writing ----

IniDocument::Line IniDocument::keyLine(QByteArrayView key, QByteArrayView value, Eol eol) {
    QByteArray text = key.toByteArray();
    text += '=';
    text += value;
    return {std::move(text), eol, Kind::Key, uint32_t(key.size() + 1)};
}

bool IniDocument::set(QByteArrayView sectionName, QByteArrayView key, QByteArrayView value) {
    Group& group = sectionToWrite(sectionName);
    if (const size_t at = findKey(group, key)) {
        Line& line = group.lines[at];
        if (IniRules::sameValue(QByteArrayView(line.text).sliced(line.valueFrom), value))
            return false;
        // The same line, with the key as spelled there.
        line = keyLine(keyOf(line), value, line.eol);
        return true;
    }
    // A new key goes after the section's last key, or after its header:
    // no line that the index knows moves.
    insertLine(group, group.lastKey + 1, keyLine(IniRules::trimmed(key), value, newEol_));
    group.lastKey += 1;
    group.lastFound = group.lastKey;
    group.keys.add(key, group.lastKey, [&group](size_t line) { return keyOf(group.lines[line]); });
    return true;
}

IniDocument::Group& IniDocument::sectionToWrite(QByteArrayView name) {
    if (Group* group = section(name)) return *group;
    // A new section goes at the end of the file.
    if (Line* last = lastLine(); last && last->eol == Eol::None) last->eol = newEol_;
    return addSection(name, '[' + IniRules::trimmed(name).toByteArray() + ']');
}

IniDocument::Group& IniDocument::addSection(QByteArrayView name, QByteArray header) {
    sections_.add(name, groups_.size(), [this](size_t group) { return sectionName(group); });
    Group& group = groups_.emplace_back();
    group.lines.push_back({std::move(header), newEol_, Kind::Header});
    return group;
}

IniDocument::Line* IniDocument::lastLine() {
    for (auto group = groups_.rbegin(); group != groups_.rend(); ++group)
        if (!group->lines.empty()) return &group->lines.back();
    return nullptr;
}

void IniDocument::insertLine(Group& group, size_t at, Line line) {
    Line& before = group.lines[at - 1];
    if (before.eol == Eol::None) before.eol = newEol_; // the file's last line gains a line end
    group.lines.insert(group.lines.begin() + qsizetype(at), std::move(line));
}

QByteArray IniDocument::bytes() const {
    static constexpr const char* eolText[] = {"", "\n", "\r", "\r\n"};
    qsizetype size = 0;
    for (const Group& group : groups_)
        for (const Line& line : group.lines)
            size += line.text.size() + 2;
    QByteArray out;
    out.reserve(size);
    for (const Group& group : groups_)
        for (const Line& line : group.lines)
            out.append(line.text).append(eolText[int(line.eol)]);
    return out;
}
