#pragma once
#include "Platform/System/Text.h"

#include <QByteArrayView>
#include <optional>

// Rules of the settings file's text, on Windows-932 bytes.
namespace IniRules {

// The blanks trimmed around names and values: space and tab, and the control
// bytes that old editors leave (vertical tab, form feed, the end-of-file mark).
constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}

QByteArrayView trimmed(QByteArrayView text);

// The integer text rule: "0x"/"0X" at the start of a text longer than two
// bytes reads as "$"; after leading spaces, "$" and hex digits (32-bit
// pattern) or an optional sign and decimal digits (32-bit range), and nothing
// after.
std::optional<int> toInt(QByteArrayView text);

// Raises Exception for an entry the file could not hold (see
// TIniFile::CheckEntry).
void checkEntry(const AnsiString& section, const AnsiString& key, const AnsiString& value);

} // namespace IniRules
