#include "Platform/Profile/IniRules.h"

#include "Platform/Vcl/Exception.h"

#include <climits>
#include <cstdint>

namespace IniRules {

QByteArrayView trimmed(QByteArrayView text) {
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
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
    if (endsInsideCharacter(trimmed(section)))
        throw Exception(
            QStringLiteral("セクション名が文字の途中で終わっています (%1)").arg(where()));
}

} // namespace IniRules
