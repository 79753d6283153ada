#include "Platform/Profile/IniDocument.h"

#include <cstring>
#include <stdexcept>

using IniRules::LineMeaning;

namespace {

const QByteArray byteOrderMark("\xEF\xBB\xBF");

// A line's length and a file's size fit the 28 bits a line keeps for them.
constexpr qsizetype MaxLength = (qsizetype(1) << 28) - 1;

void checkLength(qsizetype size) {
    if (size > MaxLength) throw std::length_error("settings text over 256 MiB");
}

} // namespace

IniDocument::IniDocument(const IniDocument& other)
    : loaded_(other.loaded_), groups_(other.groups_), split_(other.split_), texts_(other.texts_),
      sections_(other.sections_), newEol_(other.newEol_) {}

IniDocument& IniDocument::operator=(const IniDocument& other) {
    if (this == &other) return *this;
    IniDocument copy(other);
    // The last look-up points into the other's sections: never taken along.
    lastGroup_ = nullptr;
    lastSection_.clear();
    loaded_ = std::move(copy.loaded_);
    groups_ = std::move(copy.groups_);
    split_ = std::move(copy.split_);
    texts_ = std::move(copy.texts_);
    sections_ = std::move(copy.sections_);
    newEol_ = copy.newEol_;
    return *this;
}

void IniDocument::clear() {
    lastGroup_ = nullptr;
    loaded_.clear();
    groups_ = {0}; // the lines before the first section
    split_.clear();
    texts_.clear();
    sections_ = {};
    newEol_ = Eol::CRLF;
}

// ---- Reading the file ----

IniDocument::RawLine IniDocument::lineAt(QByteArrayView bytes, qsizetype from, qsizetype& nextLf) {
    // memchr straight away: a line is short, and a call through the views'
    // search costs more than the search.
    const char* const data = bytes.data();
    if (nextLf < from) {
        const void* lf = std::memchr(data + from, '\n', size_t(bytes.size() - from));
        nextLf = lf ? static_cast<const char*>(lf) - data : bytes.size();
    }
    qsizetype end = nextLf;
    if (const void* cr = std::memchr(data + from, '\r', size_t(end - from)))
        end = static_cast<const char*>(cr) - data;
    const qsizetype length = end - from;
    if (end == bytes.size()) return {length, Eol::None, end};
    if (bytes[end] == '\n') return {length, Eol::LF, end + 1};
    if (end + 1 < bytes.size() && bytes[end + 1] == '\n') return {length, Eol::CRLF, end + 2};
    return {length, Eol::CR, end + 1};
}

void IniDocument::load(const QByteArray& bytes) {
    clear();
    checkLength(bytes.size());
    loaded_ = bytes;
    const QByteArrayView all(loaded_);
    // The mark is no part of the first line's meaning.
    const qsizetype start = all.startsWith(byteOrderMark) ? byteOrderMark.size() : 0;
    qsizetype nextLf = -1;
    if (start < all.size()) {
        if (const Eol first = lineAt(all, start, nextLf).eol; first != Eol::None) newEol_ = first;
    }
    // Only the headers are found now, each a "[" at the start of a line after
    // blanks; a section's other lines wait until it is looked up.
    const auto nameAt = [this](size_t group) { return sectionName(group); };
    for (qsizetype open = all.indexOf('[', start); open >= 0; open = all.indexOf('[', open + 1)) {
        qsizetype from = open;
        while (from > start && IniRules::isBlank(all[from - 1]))
            --from;
        if (from > start && all[from - 1] != '\n' && all[from - 1] != '\r') continue;
        const RawLine line = lineAt(all, from, nextLf);
        const LineMeaning meaning = IniRules::classify(all.sliced(from, line.length));
        // Only the first section of a name starts a group; a later one and
        // its keys stay in the group before it as plain lines.
        if (meaning.kind == LineMeaning::Section &&
            sections_.add(meaning.name, groups_.size(), nameAt))
            groups_.push_back(uint32_t(from));
        open = line.next - 1;
    }
}

qsizetype IniDocument::groupEnd(uint32_t group) const {
    return group + 1 < uint32_t(groups_.size()) ? qsizetype(groups_[group + 1] & ~Split)
                                                : loaded_.size();
}

IniDocument::Section& IniDocument::split(uint32_t group) const {
    if (groups_[group] & Split) return split_.find(group)->second;
    Section section;
    const auto nameAt = [this, &section](size_t at) { return keyOf(section.lines[qsizetype(at)]); };
    const QByteArrayView bytes = QByteArrayView(loaded_).first(groupEnd(group));
    qsizetype pos = groups_[group];
    if (group == 0 && bytes.startsWith(byteOrderMark)) {
        // Kept as a line of its own without a line end: the bytes stay as
        // they are, and the first line means what it says.
        keepLine(section, 0, byteOrderMark.size(), Eol::None, Kind::Plain);
        pos = byteOrderMark.size();
    }
    // Most sections are lists of lines longer than this: their index seldom
    // grows, and a guess too high costs under a byte for each of the file's.
    if (group != 0) section.keys.reserve(size_t(bytes.size() - pos) / 16);
    bool keysReached = false; // keys before the first section are not
    qsizetype nextLf = -1;
    while (pos < bytes.size()) {
        const RawLine line = lineAt(bytes, pos, nextLf);
        if (group != 0 && pos == groups_[group]) {
            keepLine(section, pos, line.length, line.eol, Kind::Header);
            keysReached = true;
        } else if (const LineMeaning meaning = IniRules::classify(bytes.sliced(pos, line.length));
                   meaning.kind == LineMeaning::Section) {
            // A later duplicate of a section: neither it nor its keys are reached.
            keysReached = false;
            keepLine(section, pos, line.length, line.eol, Kind::Plain);
        } else if (meaning.kind == LineMeaning::Key && keysReached) {
            // Indexed as it comes, so that a later duplicate, which reading
            // never reaches, joins the lines around it rather than taking a
            // line of its own: a file of one key again and again costs
            // little more than its bytes.
            const bool first = section.keys.add(meaning.name, size_t(section.lines.size()), nameAt);
            keepLine(section, pos, line.length, line.eol, first ? Kind::Key : Kind::LaterDuplicate);
            section.laterDuplicates = section.laterDuplicates || !first;
            section.lastKey = uint32_t(section.lines.size() - 1); // a later duplicate still counts
        } else {
            keepLine(section, pos, line.length, line.eol, Kind::Plain);
        }
        pos = line.next;
    }
    // Made whole before it is kept: a split that throws (out of memory) is
    // tried again at the next look-up.
    Section& kept = split_.emplace(group, std::move(section)).first->second;
    groups_[group] |= Split;
    return kept;
}

void IniDocument::keepLine(Section& section, qsizetype from, qsizetype length, Eol eol,
                           Kind kind) const {
    QList<Line>& lines = section.lines;
    // Lines that reading never reaches join the run before them; a run that
    // ends with a later duplicate key takes no plain line after it, so that a
    // new key still goes right after the section's last key line.
    const bool unreached = kind == Kind::Plain || kind == Kind::LaterDuplicate;
    if (unreached && !lines.isEmpty() &&
        (lines.back().what() == Kind::Plain ||
         (lines.back().what() == Kind::LaterDuplicate && kind == Kind::LaterDuplicate))) {
        Line& run = lines.back();
        run.setLength(uint32_t(from + length - run.from));
        run.setLineEnd(eol);
        run.setKind(kind);
        return;
    }
    lines.push_back(Line::make(uint32_t(from), uint32_t(length), eol, kind));
}

// ---- Finding sections and keys ----

QByteArrayView IniDocument::text(const Line& line) const {
    if (line.from & Line::Written) return texts_[line.from & ~Line::Written];
    return QByteArrayView(loaded_).sliced(line.from, line.length);
}

QByteArrayView IniDocument::sectionName(size_t group) const {
    const uint32_t from = groups_[qsizetype(group)] & ~Split;
    if (from == loaded_.size()) // added since: its header is a written line
        return IniRules::classify(text(split_.find(uint32_t(group))->second.lines.front())).name;
    const QByteArrayView bytes = QByteArrayView(loaded_).first(groupEnd(uint32_t(group)));
    qsizetype nextLf = -1;
    return IniRules::classify(bytes.sliced(from, lineAt(bytes, from, nextLf).length)).name;
}

const IniDocument::Section* IniDocument::section(QByteArrayView name) const {
    // Reads and writes come section by section: the last answer first.
    if (lastGroup_ && name == lastSection_) return lastGroup_;
    const size_t at = sections_.find(name, [this](size_t group) { return sectionName(group); });
    if (!at) return nullptr;
    const Section& found = split(uint32_t(at));
    lastSection_ = name.toByteArray();
    return lastGroup_ = &found;
}

bool IniDocument::hasSection(QByteArrayView name) const {
    return sections_.find(name, [this](size_t group) { return sectionName(group); }) != 0;
}

IniDocument::Section* IniDocument::section(QByteArrayView name) {
    return const_cast<Section*>(std::as_const(*this).section(name));
}

namespace {

// Where a key line's first "=" is: just after the key, which is short, so a
// plain loop beats a call.
qsizetype equalsAt(QByteArrayView line) {
    qsizetype at = 0;
    while (line[at] != '=')
        ++at;
    return at;
}

// What follows a key line's first "=".
QByteArrayView rawValue(QByteArrayView line) {
    return line.sliced(equalsAt(line) + 1);
}

} // namespace

QByteArrayView IniDocument::keyOf(const Line& line) const {
    // A key taken out keeps its slot in the index under a name no key has
    // (a key ends before its "=").
    if (line.gone()) return "=";
    const QByteArrayView t = text(line);
    return IniRules::trimmed(t.first(equalsAt(t)));
}

bool IniDocument::isKeyNamed(const Line& line, QByteArrayView name) const {
    return line.what() == Kind::Key && IniRules::sameName(keyOf(line), name);
}

bool IniDocument::isKeySpelled(const Line& line, QByteArrayView name) const {
    if (line.what() != Kind::Key) return false;
    const QByteArrayView t = text(line);
    return t.size() > name.size() && t[name.size()] == '=' &&
           std::memcmp(t.data(), name.data(), size_t(name.size())) == 0;
}

uint32_t IniDocument::findKey(const Section& section, QByteArrayView key) const {
    // Lists are read and written in file order: the line after the last key
    // found, and the section's first line, are tried before the index.
    for (const uint32_t at : {section.lastFound + 1, 1u}) {
        if (at < section.lines.size() && isKeyNamed(section.lines[at], key))
            return section.lastFound = at;
    }
    const size_t at = section.keys.find(
        key, [this, &section](size_t line) { return keyOf(section.lines[qsizetype(line)]); });
    return at ? (section.lastFound = uint32_t(at)) : 0;
}

std::optional<AnsiString> IniDocument::value(QByteArrayView sectionName, QByteArrayView key) const {
    const Section* section = this->section(sectionName);
    if (!section) return std::nullopt;
    const uint32_t at = findKey(*section, key);
    if (!at) return std::nullopt;
    return IniRules::valueOf(rawValue(text(section->lines[at])));
}

void IniDocument::list(QByteArrayView sectionName, QByteArrayView prefix, int n,
                       const std::function<void(int, const QByteArrayView*)>& item) const {
    const Section* section = this->section(sectionName);
    // The same bytes as the key a line spells are the same name; a prefix
    // with "=" in it is never spelled so (its key ends before that "=").
    const bool spelled = !prefix.contains('=');
    // The key, "<prefix>0" first, counted up in place: its digits are the
    // last bytes, a carry past the first digit moves them one byte on.
    QByteArray key = prefix.toByteArray() + '0';
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            qsizetype at = key.size();
            while (at > prefix.size() && key[at - 1] == '9')
                key[--at] = '0';
            if (at == prefix.size())
                key.insert(at, '1');
            else
                ++key[at - 1];
        }
        if (!section) {
            item(i, nullptr);
            continue;
        }
        const QByteArrayView name(key);
        // In file order each key is on the line after the one before.
        uint32_t at = section->lastFound + 1;
        if (spelled && at < section->lines.size() && isKeySpelled(section->lines[at], name))
            section->lastFound = at;
        else
            at = findKey(*section, name);
        if (!at) {
            item(i, nullptr);
            continue;
        }
        const QByteArrayView value = IniRules::valueText(rawValue(text(section->lines[at])));
        item(i, &value);
    }
}

// ---- Writing ----

IniDocument::Line IniDocument::newLine(QByteArray text, Eol eol, Kind kind, const Line* replacing) {
    checkLength(text.size());
    const auto length = uint32_t(text.size());
    uint32_t from;
    if (replacing && (replacing->from & Line::Written)) {
        from = replacing->from; // a line written before keeps its slot
        texts_[from & ~Line::Written] = std::move(text);
    } else {
        from = uint32_t(texts_.size()) | Line::Written;
        texts_.push_back(std::move(text));
    }
    return Line::make(from, length, eol, kind);
}

IniDocument::Line IniDocument::keyLine(QByteArrayView key, QByteArrayView value, Eol eol,
                                       const Line* replacing) {
    QByteArray text = key.toByteArray();
    text += '=';
    text += value;
    return newLine(std::move(text), eol, Kind::Key, replacing);
}

bool IniDocument::set(QByteArrayView sectionName, QByteArrayView key, QByteArrayView value) {
    Section& section = sectionToWrite(sectionName);
    if (const uint32_t at = findKey(section, key)) {
        Line& line = section.lines[at];
        if (IniRules::sameValue(rawValue(text(line)), value)) return false;
        // The same line, with the key as spelled there.
        line = keyLine(keyOf(line), value, line.lineEnd(), &line);
        return true;
    }
    // A new key goes after the section's last key, or after its header:
    // no line that the index knows moves.
    insertLine(section, section.lastKey + 1, keyLine(IniRules::trimmed(key), value, newEol_));
    section.lastKey += 1;
    section.lastFound = section.lastKey;
    section.keys.add(key, section.lastKey, [this, &section](size_t line) {
        return keyOf(section.lines[qsizetype(line)]);
    });
    return true;
}

bool IniDocument::remove(QByteArrayView sectionName, QByteArrayView key) {
    Section* section = this->section(sectionName);
    if (!section) return false;
    const uint32_t at = findKey(*section, key);
    if (!at) return false;
    Line& line = section->lines[at];
    if (line.from & Line::Written) texts_[line.from & ~Line::Written].clear();
    // Its place stays, empty: the index's positions hold.
    line = Line::make(0, 0, Eol::None, Kind::Plain);
    // A later duplicate of the key is reached from now on, as when the file
    // is read again: it is read again (seldom: a file edited by hand).
    if (section->laterDuplicates) {
        const Eol eol = newEol_;
        load(bytes());
        newEol_ = eol;
    }
    return true;
}

IniDocument::Section& IniDocument::sectionToWrite(QByteArrayView name) {
    if (Section* found = section(name)) return *found;
    // A new section goes at the end of the file, and the file's last line
    // gains a line end. Only a last section that lacks one is split for it.
    const auto last = uint32_t(groups_.size() - 1);
    const bool lastEnds = !(groups_[last] & Split) &&
                          (loaded_.isEmpty() || loaded_.endsWith('\n') || loaded_.endsWith('\r'));
    if (!lastEnds) {
        Section& lastSection = split(last);
        qsizetype at = lastSection.lines.size() - 1;
        while (at > 0 && lastSection.lines[at].gone())
            --at;
        if (at >= 0 && lastSection.lines[at].lineEnd() == Eol::None)
            lastSection.lines[at].setLineEnd(newEol_);
    }
    const auto group = uint32_t(groups_.size());
    Section added;
    added.lines.push_back(
        newLine('[' + IniRules::trimmed(name).toByteArray() + ']', newEol_, Kind::Header));
    Section& kept = split_.emplace(group, std::move(added)).first->second;
    groups_.push_back(uint32_t(loaded_.size()) | Split);
    sections_.add(name, group, [this](size_t g) { return sectionName(g); });
    return kept;
}

void IniDocument::insertLine(Section& section, uint32_t at, Line line) {
    // The line before is the last one that is still there.
    uint32_t previous = at - 1;
    while (previous > 0 && section.lines[previous].gone())
        --previous;
    Line& before = section.lines[previous];
    if (before.lineEnd() == Eol::None)
        before.setLineEnd(newEol_); // the file's last line gains a line end
    section.lines.insert(at, line);
}

QByteArray IniDocument::bytes() const {
    qsizetype size = 0;
    for (qsizetype g = 0; g < groups_.size(); ++g) {
        if (!(groups_[g] & Split)) {
            size += groupEnd(uint32_t(g)) - groups_[g];
            continue;
        }
        for (const Line& line : split_.find(uint32_t(g))->second.lines)
            size += line.length + 2;
    }
    QByteArray out;
    out.reserve(size);
    write([&out](QByteArrayView piece) {
        out.append(piece);
        return true;
    });
    return out;
}

bool IniDocument::write(const std::function<bool(QByteArrayView)>& piece) const {
    static constexpr const char* eolText[] = {"", "\n", "\r", "\r\n"};
    // Sections never looked up go out as they came in, a run of them at once.
    qsizetype unsplitFrom = -1;
    for (qsizetype g = 0; g <= groups_.size(); ++g) {
        const bool split = g < groups_.size() && (groups_[g] & Split);
        if (g < groups_.size() && !split) {
            if (unsplitFrom < 0) unsplitFrom = groups_[g];
            continue;
        }
        if (unsplitFrom >= 0) {
            const qsizetype to =
                g < groups_.size() ? qsizetype(groups_[g] & ~Split) : loaded_.size();
            if (to > unsplitFrom &&
                !piece(QByteArrayView(loaded_).sliced(unsplitFrom, to - unsplitFrom)))
                return false;
            unsplitFrom = -1;
        }
        if (split)
            for (const Line& line : split_.find(uint32_t(g))->second.lines) {
                const QByteArrayView eol(eolText[line.eol]);
                if (!piece(text(line)) || (!eol.isEmpty() && !piece(eol))) return false;
            }
    }
    return true;
}
