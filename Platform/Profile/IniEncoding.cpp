#include "Platform/Profile/IniEncoding.h"

#include "Base/Text.h"

#include <QSet>
#include <QString>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

const QByteArray utf8Mark("\xEF\xBB\xBF");
const QByteArray utf16LEMark("\xFF\xFE");
const QByteArray utf16BEMark("\xFE\xFF");

bool isLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// Calls each(text) for the text of every line, and end(byte) for each byte
// of the line ends, in file order. Line ends are the same bytes in
// Windows-932 and in UTF-8, and never part of a character in either.
template <typename Each, typename End> void forEachLine(QByteArrayView text, Each each, End end) {
    qsizetype from = 0;
    while (from <= text.size()) {
        qsizetype to = from;
        while (to < text.size() && !isLineEnd(text[to]))
            ++to;
        each(text.sliced(from, to - from));
        while (to < text.size() && isLineEnd(text[to]))
            end(text[to++]);
        if (to == text.size()) break;
        from = to;
    }
}

// The UTF-8 text, or nullopt when the bytes are not UTF-8 that reads back
// as itself.
std::optional<QString> fromUtf8(QByteArrayView bytes) {
    // A second mark is text like any other.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (utf8.hasError() || text.toUtf8() != bytes) return std::nullopt;
    return text;
}

// The document's text of a body that is UTF-8 throughout, or nullopt. Taken
// a piece of lines at a time, so that no copy of the whole is made beside it.
std::optional<QByteArray> wholeUtf8(QByteArrayView body) {
    constexpr qsizetype piece = 1 << 16;
    QByteArray text;
    text.reserve(body.size());
    for (qsizetype from = 0; from < body.size();) {
        qsizetype to = std::min(body.size(), from + piece);
        while (to < body.size() && !isLineEnd(body[to - 1]))
            ++to;
        const std::optional<QString> utf8 = fromUtf8(body.sliced(from, to - from));
        if (!utf8) return std::nullopt;
        text += Cp932::encodeCarrying(*utf8);
        from = to;
    }
    return text;
}

bool isBlankByte(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}

// What a file without a byte-order mark is, told by its section headers:
// the first "[" that starts a header line, in Windows-932 or in UTF-16 of
// either byte order, where every ASCII character has a NUL byte beside it.
enum class Unmarked { Cp932, Utf16LE, Utf16BE, Unknown };

// A header line can be this long and still tell the encoding.
constexpr qsizetype headerReach = 4096;

bool windows932HeaderAt(QByteArrayView file, qsizetype open) {
    qsizetype from = open;
    while (from > 0 && isBlankByte(file[from - 1]))
        --from;
    if (from > 0 && !isLineEnd(file[from - 1])) return false;
    for (qsizetype i = open + 1; i < file.size() && i < open + headerReach; ++i) {
        if (file[i] == '\0' || isLineEnd(file[i])) return false;
        if (file[i] == ']') return true;
    }
    return false;
}

// `open` is the "[" byte of a unit that starts at `unit`; `ascii` is where an
// ASCII character is in a unit (0: little-endian, 1: big-endian).
bool utf16HeaderAt(QByteArrayView file, qsizetype unit, int ascii) {
    const auto asciiAt = [&](qsizetype at) -> char { // the unit's character when ASCII, else 1
        if (at < 0 || at + 1 >= file.size() || file[at + 1 - ascii] != '\0') return 1;
        return file[at + ascii];
    };
    if (asciiAt(unit) != '[') return false; // its NUL beside it too
    qsizetype from = unit;
    while (from >= 2 && isBlankByte(asciiAt(from - 2)))
        from -= 2;
    if (from > 0 && !isLineEnd(asciiAt(from - 2))) return false;
    for (qsizetype at = unit + 2; at + 1 < file.size() && at < unit + headerReach; at += 2) {
        const char c = asciiAt(at);
        if (isLineEnd(c)) return false;
        if (c == ']') return true;
    }
    return false;
}

Unmarked unmarked(QByteArrayView file) {
    // NUL bytes have no place in Windows-932 text: without one, nothing to tell.
    if (!file.contains('\0')) return Unmarked::Cp932;
    for (qsizetype open = file.indexOf('['); open >= 0; open = file.indexOf('[', open + 1)) {
        if (windows932HeaderAt(file, open)) return Unmarked::Cp932;
        if (open % 2 == 0 && utf16HeaderAt(file, open, 0)) return Unmarked::Utf16LE;
        if (open % 2 == 1 && utf16HeaderAt(file, open - 1, 1)) return Unmarked::Utf16BE;
    }
    return Unmarked::Unknown;
}

} // namespace

void IniEncoding::clear() {
    kind_ = Cp932;
    mark_ = true;
    oddByte_.clear();
    kept_.clear();
}

std::optional<QByteArray> IniEncoding::load(const QByteArray& file) {
    clear();
    if (file.startsWith(utf16LEMark) || file.startsWith(utf16BEMark)) {
        kind_ = file.startsWith(utf16LEMark) ? Utf16LE : Utf16BE;
        return loadUtf16(QByteArrayView(file).sliced(utf16LEMark.size()));
    }
    if (file.startsWith(utf8Mark)) {
        kind_ = Utf8;
        return loadUtf8(QByteArrayView(file).sliced(utf8Mark.size()));
    }
    switch (const Unmarked told = unmarked(file)) {
    case Unmarked::Cp932:
        return file;
    case Unmarked::Utf16LE:
    case Unmarked::Utf16BE:
        // Written back as it came: without a mark.
        kind_ = told == Unmarked::Utf16LE ? Utf16LE : Utf16BE;
        mark_ = false;
        return loadUtf16(file);
    case Unmarked::Unknown:
        break;
    }
    return std::nullopt;
}

QByteArray IniEncoding::loadUtf16(QByteArrayView body) {
    if (body.size() % 2) {
        oddByte_ = body.last(1).toByteArray();
        body.chop(1);
    }
    // Unit by unit, so that a lone surrogate stays what it is.
    QString units(body.size() / 2, Qt::Uninitialized);
    if (kind_ == Utf16LE)
        qFromLittleEndian<char16_t>(body.data(), units.size(), units.data());
    else
        qFromBigEndian<char16_t>(body.data(), units.size(), units.data());
    return Cp932::encodeCarrying(units);
}

QByteArray IniEncoding::loadUtf8(QByteArrayView body) {
    // Most files are UTF-8 throughout.
    if (std::optional<QByteArray> text = wholeUtf8(body)) return std::move(*text);
    QByteArray text;
    text.reserve(body.size());
    QSet<QByteArray> readAsUtf8;
    forEachLine(
        body,
        [&](QByteArrayView line) {
            if (const std::optional<QString> utf8 = fromUtf8(line)) {
                const QByteArray read = Cp932::encodeCarrying(*utf8);
                text += read;
                readAsUtf8.insert(read);
            } else {
                // Not UTF-8: most likely Windows-932, which the document reads.
                text += line;
                kept_.insert(line.toByteArray());
            }
        },
        [&](char end) { text += end; });
    // A line that reads as a UTF-8 line does could not be told from it: both
    // are written in UTF-8, which reads the same.
    kept_.subtract(readAsUtf8);
    return text;
}

namespace {

// UTF-8 holds no lone surrogate: one goes as U+FFFD, as bytes that form no
// character do (never as the "?" that QString::toUtf8 gives it).
QString utf8Text(QString units) {
    if (units.isValidUtf16()) return units;
    for (qsizetype i = 0; i < units.size(); ++i) {
        if (units[i].isHighSurrogate() && i + 1 < units.size() && units[i + 1].isLowSurrogate())
            ++i;
        else if (units[i].isSurrogate())
            units[i] = QChar(0xFFFD);
    }
    return units;
}

} // namespace

QByteArray IniEncoding::held(const QByteArray& text) const {
    switch (kind_) {
    case Cp932:
        return text;
    case Utf8:
        return Cp932::encodeCarrying(utf8Text(Cp932::decode(text)));
    case Utf16LE:
    case Utf16BE:
        break;
    }
    return Cp932::encodeCarrying(Cp932::decode(text));
}

namespace {

// The size of the pieces a save converts and writes: larger ones gain little.
constexpr qsizetype piece = 1 << 16;

} // namespace

IniEncoding::Saver::Saver(IniEncoding& encoding, std::function<int(QByteArrayView)> out)
    : encoding_(encoding), out_(std::move(out)) {
    switch (encoding_.kind_) {
    case Cp932:
        break;
    case Utf8:
        write(utf8Mark);
        break;
    case Utf16LE:
        if (encoding_.mark_) write(utf16LEMark);
        break;
    case Utf16BE:
        if (encoding_.mark_) write(utf16BEMark);
        break;
    }
}

bool IniEncoding::Saver::add(QByteArrayView text) {
    while (!why_ && !text.isEmpty()) {
        if (buffer_.isEmpty() && text.size() >= piece && encoding_.kind_ == Cp932) {
            write(text); // as it is: a large piece at once
            break;
        }
        const QByteArrayView part = text.first(std::min(text.size(), piece));
        text = text.sliced(part.size());
        if (const qsizetype end = part.lastIndexOf('\n'), cr = part.lastIndexOf('\r');
            std::max(end, cr) >= 0)
            linesEnd_ = buffer_.size() + std::max(end, cr) + 1;
        buffer_ += part;
        if (buffer_.size() < piece) continue;
        // Windows-932 passes as it is; the other encodings take whole lines,
        // which never end inside a character.
        const qsizetype upTo = encoding_.kind_ == Cp932 ? buffer_.size() : linesEnd_;
        if (upTo == 0) continue; // one long line
        convert(QByteArrayView(buffer_).first(upTo));
        buffer_.remove(0, upTo);
        linesEnd_ = 0;
    }
    return !why_;
}

int IniEncoding::Saver::finish() {
    if (!why_ && !buffer_.isEmpty()) convert(buffer_);
    buffer_.clear();
    if (encoding_.kind_ == Utf16LE || encoding_.kind_ == Utf16BE) write(encoding_.oddByte_);
    // Lines kept as their bytes are those still there unchanged.
    if (!why_ && encoding_.kind_ == Utf8) encoding_.kept_ = std::move(stillKept_);
    return why_;
}

void IniEncoding::Saver::write(QByteArrayView bytes) {
    if (!why_ && !bytes.isEmpty()) why_ = out_(bytes);
}

void IniEncoding::Saver::convert(QByteArrayView text) {
    switch (encoding_.kind_) {
    case Cp932:
        write(text);
        return;
    case Utf8:
        if (encoding_.kept_.isEmpty()) {
            const QString units = utf8Text(Cp932::decode(text.toByteArray()));
            write(units.toUtf8());
            if (sameText_ && Cp932::encodeCarrying(units) != text) sameText_ = false;
        } else {
            writeUtf8Lines(text);
        }
        return;
    case Utf16LE:
    case Utf16BE: {
        const QString units = Cp932::decode(text.toByteArray());
        QByteArray out(units.size() * 2, Qt::Uninitialized);
        if (encoding_.kind_ == Utf16LE)
            qToLittleEndian<char16_t>(units.utf16(), units.size(), out.data());
        else
            qToBigEndian<char16_t>(units.utf16(), units.size(), out.data());
        write(out);
        if (sameText_ && Cp932::encodeCarrying(units) != text) sameText_ = false;
        return;
    }
    }
}

void IniEncoding::Saver::writeUtf8Lines(QByteArrayView text) {
    QByteArray out;
    out.reserve(text.size() * 3 / 2);
    forEachLine(
        text,
        [&](QByteArrayView line) {
            const QByteArray key = line.toByteArray();
            if (encoding_.kept_.contains(key)) {
                out += key;
                stillKept_.insert(key);
            } else {
                const QString units = utf8Text(Cp932::decode(key));
                out += units.toUtf8();
                if (sameText_ && Cp932::encodeCarrying(units) != key) sameText_ = false;
            }
        },
        [&](char end) { out += end; });
    write(out);
}
