#include "Platform/Profile/IniRules.h"

#include "Base/Exception.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace IniRules {
namespace {

QByteArrayView withoutTrailingBlanks(QByteArrayView text) {
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// One matching pair of double or single quotes comes off.
QByteArrayView unquotedText(QByteArrayView text) {
    const bool quoted = text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
                        text.back() == text.front();
    return quoted ? text.sliced(1, text.size() - 2) : text;
}

AnsiString unquoted(QByteArrayView text) {
    return unquotedText(text).toByteArray();
}

// Names compare with ASCII letters folded; nothing else is.
constexpr unsigned char folded(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

} // namespace

QByteArrayView trimmed(QByteArrayView text) {
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    return withoutTrailingBlanks(text);
}

namespace {

constexpr uint64_t eachByte(unsigned char c) {
    return 0x0101010101010101ull * c;
}

// The hash of a name of ASCII bytes only, eight at a time, letters folded in
// place (no byte of such a name is the second of a double-byte character).
// A name with other bytes never matches one of ASCII bytes only, so the two
// kinds of name may hash apart. nullopt for such a name.
std::optional<uint64_t> asciiNameHash(QByteArrayView name) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ uint64_t(name.size());
    for (qsizetype at = 0; at < name.size(); at += 8) {
        uint64_t word = 0;
        if (name.size() - at >= 8) {
            std::memcpy(&word, bytes + at, 8);
        } else {
            // The last bytes, in the same order as a whole word's.
            for (qsizetype i = name.size() - 1; i >= at; --i)
                word = (word << 8) | bytes[i];
        }
        if (word & eachByte(0x80)) return std::nullopt;
        // Bytes from "A" to "Z" get 0x20: each byte under 0x80, no carry
        // crosses into the next.
        const uint64_t fromA = word + eachByte(0x80 - 'A');
        const uint64_t pastZ = word + eachByte(0x80 - 'Z' - 1);
        word |= ((fromA ^ pastZ) & eachByte(0x80)) >> 2;
        hash = (hash ^ word) * 0x100000001b3;
        hash ^= hash >> 32;
    }
    // Every bit of the words into the low bits the index takes and the top
    // bits of its tags.
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ull;
    hash ^= hash >> 33;
    return hash;
}

} // namespace

size_t nameHash(QByteArrayView name) {
    name = trimmed(name);
    if (const std::optional<uint64_t> ascii = asciiNameHash(name)) return size_t(*ascii);
    // FNV-1a over the name key's bytes, folded as they come.
    uint64_t hash = 0xcbf29ce484222325;
    for (qsizetype i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        if (Cp932::isLeadByte(c) && i + 1 < name.size()) {
            hash = (hash ^ c) * 0x100000001b3;
            c = static_cast<unsigned char>(name[++i]); // the second byte stays as it is
        } else {
            c = folded(c);
        }
        hash = (hash ^ c) * 0x100000001b3;
    }
    return size_t(hash);
}

bool sameName(QByteArrayView a, QByteArrayView b) {
    a = trimmed(a);
    b = trimmed(b);
    if (a.size() != b.size()) return false;
    if (a == b) return true; // as spelled: no need to fold
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (Cp932::isLeadByte(static_cast<unsigned char>(a[i]))) {
            if (a[i] != b[i] || (i + 1 < a.size() && a[i + 1] != b[i + 1])) return false;
            ++i; // the second byte is compared as it is
        } else if (folded(static_cast<unsigned char>(a[i])) !=
                   folded(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

namespace {

// The position of the "]" that closes a header whose "[" is at `open`, or -1:
// the last one in the line, never the second byte of a double-byte character.
qsizetype headerEnd(QByteArrayView line, qsizetype open) {
    qsizetype close = -1;
    for (qsizetype i = open + 1; i < line.size(); ++i) {
        if (Cp932::isLeadByte(static_cast<unsigned char>(line[i])) && i + 1 < line.size())
            ++i;
        else if (line[i] == ']')
            close = i;
    }
    return close;
}

} // namespace

LineMeaning classify(QByteArrayView line) {
    qsizetype start = 0;
    while (start < line.size() && isBlank(line[start]))
        ++start;
    if (start < line.size() && line[start] == '[') {
        if (const qsizetype close = headerEnd(line, start); close >= 0)
            return {LineMeaning::Section, trimmed(line.sliced(start + 1, close - start - 1)), {}};
    }
    if (start == line.size()) return {};
    const void* at = std::memchr(line.data() + start, '=', size_t(line.size() - start));
    if (!at) return {};
    const qsizetype eq = static_cast<const char*>(at) - line.data();
    return {LineMeaning::Key, trimmed(line.sliced(start, eq - start)), line.sliced(eq + 1)};
}

QByteArrayView valueText(QByteArrayView rawValue) {
    // A NUL is part of the value: a file edited by hand keeps what it holds.
    return unquotedText(trimmed(rawValue));
}

AnsiString valueOf(QByteArrayView rawValue) {
    return valueText(rawValue).toByteArray();
}

AnsiString defaultOf(QByteArrayView text) {
    return unquoted(withoutTrailingBlanks(text));
}

bool sameValue(QByteArrayView stored, QByteArrayView value) {
    return trimmed(stored) == trimmed(value);
}

// ---- The integer rule, step by step ----

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hex digits that fit 32 bits, read as the bit pattern of an int.
std::optional<int> hexNumber(QByteArrayView digits) {
    if (digits.isEmpty()) return std::nullopt;
    uint64_t v = 0;
    for (const char c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0) return std::nullopt;
        v = v * 16 + uint64_t(digit);
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    return int(int32_t(uint32_t(v)));
}

// An optional sign and decimal digits within the int range.
std::optional<int> decimalNumber(QByteArrayView text) {
    const bool negative = text.startsWith('-');
    if (text.startsWith('+') || negative) text = text.sliced(1);
    if (text.isEmpty()) return std::nullopt;
    int64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
        if (v > int64_t(INT_MAX) + 1) return std::nullopt;
    }
    if (negative) v = -v;
    if (v > INT_MAX) return std::nullopt;
    return int(v);
}

} // namespace

std::optional<int> toInt(QByteArrayView text) {
    // "0x" counts only at the very start, before any spaces.
    if (text.size() > 2 && (text.startsWith("0x") || text.startsWith("0X")))
        return hexNumber(text.sliced(2));
    while (text.startsWith(' '))
        text = text.sliced(1);
    if (text.startsWith('$')) return hexNumber(text.sliced(1));
    return decimalNumber(text);
}

// ---- What the file cannot hold ----

namespace {

QString shownName(const AnsiString& name) {
    QString s = Cp932::decode(name);
    s.replace(u'\r', u' ').replace(u'\n', u' ');
    return s;
}

bool hasLineBreak(QByteArrayView s) {
    return s.contains('\n') || s.contains('\r');
}

// The closing "]" would be read as the second byte of the last character.
bool endsInsideCharacter(QByteArrayView name) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!Cp932::isLeadByte(static_cast<unsigned char>(name[i]))) continue;
        if (i + 1 == name.size()) return true;
        ++i;
    }
    return false;
}

} // namespace

void checkEntry(const AnsiString& section, const AnsiString& key, const AnsiString& value) {
    auto where = [&] { return QStringLiteral("[%1] %2").arg(shownName(section), shownName(key)); };
    if (hasLineBreak(section) || hasLineBreak(key))
        throw Exception(QStringLiteral("セクション名とキー名に改行は使えません (%1)").arg(where()));
    if (hasLineBreak(value))
        throw Exception(QStringLiteral("改行を含む値は書き込めません (%1)").arg(where()));
    const QByteArrayView name = trimmed(key);
    if (name.startsWith('[') || name.contains('='))
        throw Exception(QStringLiteral("キー名に使えない文字があります (%1)").arg(where()));
    // Without a mark, a header with a NUL byte could be UTF-16's: the next
    // start might not tell the file.
    if (section.contains('\0'))
        throw Exception(QStringLiteral("セクション名に使えない文字があります (%1)").arg(where()));
    if (endsInsideCharacter(trimmed(section)))
        throw Exception(
            QStringLiteral("セクション名が文字の途中で終わっています (%1)").arg(where()));
}

} // namespace IniRules
