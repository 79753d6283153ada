#include "Platform/Profile/IniDocument.h"

#include "Platform/Profile/IniRules.h"

using IniRules::LineMeaning;

namespace {

const QByteArray byteOrderMark("\xEF\xBB\xBF");

} // namespace

void IniDocument::clear() {
    lastGroup_ = nullptr;
    groups_.assign(1, Group{});
    sections_.clear();
    loaded_.clear();
    newEol_ = Eol::CRLF;
}

IniDocument::RawLine IniDocument::lineAt(const QByteArray& bytes, qsizetype from) {
    qsizetype end = from;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
        ++end;
    if (end == bytes.size()) return {end - from, Eol::None, end};
    if (bytes[end] == '\n') return {end - from, Eol::LF, end + 1};
    if (end + 1 < bytes.size() && bytes[end + 1] == '\n') return {end - from, Eol::CRLF, end + 2};
    return {end - from, Eol::CR, end + 1};
}

void IniDocument::load(const QByteArray& bytes) {
    clear();
    loaded_ = bytes;
    bool eolSeen = false;
    bool keysReached = false; // keys before the first section are not
    for (qsizetype pos = 0; pos < bytes.size();) {
        const RawLine line = lineAt(bytes, pos);
        if (line.eol != Eol::None && !eolSeen) {
            newEol_ = line.eol;
            eolSeen = true;
        }
        QByteArrayView text = QByteArrayView(bytes).sliced(pos, line.length);
        if (pos == 0 && text.startsWith(byteOrderMark)) text = text.sliced(byteOrderMark.size());
        fileLine(IniRules::classify(text), pos, line, keysReached);
        pos = line.next;
    }
}

void IniDocument::fileLine(const LineMeaning& meaning, qsizetype from, const RawLine& line,
                           bool& keysReached) {
    if (meaning.kind == LineMeaning::Section) {
        // Only the first section of a name is reached; a later one and its
        // keys stay in the first one's group as plain lines.
        keysReached = !sections_.count(IniRules::nameKey(meaning.name));
        if (keysReached) addSection(meaning.name, {});
        keepLine(from, line, keysReached ? Kind::Header : Kind::Plain);
    } else if (meaning.kind == LineMeaning::Key && keysReached) {
        // The first of duplicate keys wins; a later one still counts as the
        // section's last key.
        Group& group = groups_.back();
        const size_t at = group.lines.size();
        const bool first = group.keys.try_emplace(IniRules::nameKey(meaning.name), at).second;
        keepLine(from, line, first ? Kind::Key : Kind::LaterDuplicate);
        group.lastKey = at;
    } else {
        keepLine(from, line, Kind::Plain);
    }
}

void IniDocument::keepLine(qsizetype from, const RawLine& line, Kind kind) {
    std::vector<Line>& lines = groups_.back().lines;
    if (kind == Kind::Plain && !lines.empty() && lines.back().kind == Kind::Plain) {
        Line& run = lines.back();
        const qsizetype runFrom = run.text.constData() - loaded_.constData();
        run.text = QByteArray::fromRawData(run.text.constData(), from + line.length - runFrom);
        run.eol = line.eol;
        return;
    }
    lines.push_back(
        {QByteArray::fromRawData(loaded_.constData() + from, line.length), line.eol, kind});
}

IniDocument::Group& IniDocument::addSection(QByteArrayView name, QByteArray header) {
    lastGroup_ = nullptr; // the groups may move
    groups_.emplace_back();
    sections_.emplace(IniRules::nameKey(name), groups_.size() - 1);
    Group& group = groups_.back();
    if (!header.isNull()) group.lines.push_back({std::move(header), newEol_, Kind::Header});
    return group;
}

const IniDocument::Group* IniDocument::section(QByteArrayView name) const {
    // Reads and writes come section by section: the last answer first.
    if (lastGroup_ && name == lastSection_) return lastGroup_;
    const auto it = sections_.find(IniRules::nameKey(name));
    if (it == sections_.end()) return nullptr;
    lastSection_ = name.toByteArray();
    return lastGroup_ = &groups_[it->second];
}

IniDocument::Group* IniDocument::section(QByteArrayView name) {
    return const_cast<Group*>(std::as_const(*this).section(name));
}

std::optional<AnsiString> IniDocument::value(QByteArrayView sectionName, QByteArrayView key) const {
    const Group* group = section(sectionName);
    if (!group) return std::nullopt;
    const size_t at = findKey(*group, key);
    if (!at) return std::nullopt;
    return IniRules::valueOf(IniRules::classify(group->lines[at].text).value);
}

size_t IniDocument::findKey(const Group& group, QByteArrayView key) const {
    // Lists are read and written in file order: the line after the last key
    // found, and the section's first line, are tried before the index.
    for (const size_t at : {group.lastFound + 1, size_t(1)}) {
        if (at < group.lines.size() && group.lines[at].kind == Kind::Key &&
            IniRules::sameName(IniRules::classify(group.lines[at].text).name, key))
            return group.lastFound = at;
    }
    const auto it = group.keys.find(IniRules::nameKey(key));
    return it == group.keys.end() ? 0 : (group.lastFound = it->second);
}

namespace {

QByteArray keyLine(QByteArrayView key, QByteArrayView value) {
    QByteArray text = key.toByteArray();
    text += '=';
    text += value;
    return text;
}

} // namespace

bool IniDocument::set(QByteArrayView sectionName, QByteArrayView key, QByteArrayView value) {
    Group& group = sectionToWrite(sectionName);
    if (const size_t at = findKey(group, key)) {
        Line& line = group.lines[at];
        const LineMeaning meaning = IniRules::classify(line.text);
        if (IniRules::sameValue(meaning.value, value)) return false;
        // The same line, with the key as spelled there.
        line.text = keyLine(meaning.name, value);
        return true;
    }
    // A new key goes after the section's last key, or after its header.
    insertLine(group, group.lastKey + 1, keyLine(IniRules::trimmed(key), value));
    group.lastKey += 1;
    group.lastFound = group.lastKey;
    group.keys.emplace(IniRules::nameKey(key), group.lastKey);
    return true;
}

IniDocument::Group& IniDocument::sectionToWrite(QByteArrayView name) {
    if (Group* group = section(name)) return *group;
    // A new section goes at the end of the file.
    if (Line* last = lastLine(); last && last->eol == Eol::None) last->eol = newEol_;
    return addSection(name, '[' + IniRules::trimmed(name).toByteArray() + ']');
}

IniDocument::Line* IniDocument::lastLine() {
    for (auto group = groups_.rbegin(); group != groups_.rend(); ++group)
        if (!group->lines.empty()) return &group->lines.back();
    return nullptr;
}

void IniDocument::insertLine(Group& group, size_t at, QByteArray text) {
    Line& before = group.lines[at - 1];
    if (before.eol == Eol::None) before.eol = newEol_; // the file's last line gains a line end
    group.lines.insert(group.lines.begin() + qsizetype(at),
                       Line{std::move(text), newEol_, Kind::Key});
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
