#include "Platform/Profile/IniEncoding.h"

#include "Base/Text.h"

#include <QSet>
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

} // namespace

void IniEncoding::clear() {
    kind_ = Cp932;
    oddByte_.clear();
    kept_.clear();
}

QByteArray IniEncoding::load(const QByteArray& file) {
    clear();
    if (file.startsWith(utf16LEMark) || file.startsWith(utf16BEMark)) {
        kind_ = file.startsWith(utf16LEMark) ? Utf16LE : Utf16BE;
        QByteArrayView body = QByteArrayView(file).sliced(utf16LEMark.size());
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
    if (file.startsWith(utf8Mark)) {
        kind_ = Utf8;
        return loadUtf8(QByteArrayView(file).sliced(utf8Mark.size()));
    }
    return file;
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

QByteArray IniEncoding::save(const QByteArray& text) {
    switch (kind_) {
    case Cp932:
        return text;
    case Utf8:
        return utf8Mark + saveUtf8(text);
    case Utf16LE:
    case Utf16BE: {
        const QString units = Cp932::decode(text);
        QByteArray out = kind_ == Utf16LE ? utf16LEMark : utf16BEMark;
        const qsizetype from = out.size();
        out.resize(from + units.size() * 2);
        if (kind_ == Utf16LE)
            qToLittleEndian<char16_t>(units.utf16(), units.size(), out.data() + from);
        else
            qToBigEndian<char16_t>(units.utf16(), units.size(), out.data() + from);
        return out + oddByte_;
    }
    }
    return text;
}

QByteArray IniEncoding::saveUtf8(const QByteArray& text) {
    if (kept_.isEmpty()) return Cp932::decode(text).toUtf8();
    // Lines kept as their bytes are those still there unchanged.
    const QSet<QByteArray> kept = std::exchange(kept_, {});
    QByteArray out;
    out.reserve(text.size() * 3 / 2);
    forEachLine(
        text,
        [&](QByteArrayView line) {
            const QByteArray key = line.toByteArray();
            if (kept.contains(key)) {
                out += key;
                kept_.insert(key);
            } else {
                out += Cp932::decode(key).toUtf8();
            }
        },
        [&](char end) { out += end; });
    return out;
}
