#pragma once
#include "Base/Text.h"

#include <QByteArrayView>
#include <optional>

// How the settings file's bytes are read: the rules of the Windows profile
// API, on Windows-932 bytes.
namespace IniRules {

// The blanks trimmed around names and values: space and tab, and the control
// bytes that old editors leave (vertical tab, form feed, the end-of-file mark).
constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}

QByteArrayView trimmed(QByteArrayView text);

// A name as it is compared (its name key): ASCII letters in lower case, except
// the second byte of a double-byte character, which is never folded. Blanks
// around the name do not count. The hash is that of the name key.
size_t nameHash(QByteArrayView name);
// Whether two names, blanks trimmed, are the same by that comparison.
bool sameName(QByteArrayView a, QByteArrayView b);

// What a line of the file is. A section header is "[" after any blanks and a
// "]" later in the line: the name lies between the "[" and the last "]". A
// key line holds a "=": the key is what precedes the first "=". Anything else
// means nothing. Names come with their blanks trimmed.
struct LineMeaning {
    enum Kind { Other, Section, Key } kind = Other;
    QByteArrayView name;  // the section or the key
    QByteArrayView value; // key lines: everything after the "=", as it stands
};
LineMeaning classify(QByteArrayView line);

// A key line's value as read: NULs included, blanks trimmed, then unquoted.
AnsiString valueOf(QByteArrayView rawValue);
// The same as a view into `rawValue`.
QByteArrayView valueText(QByteArrayView rawValue);
// The default given for a missing value: trailing blanks off, then unquoted.
AnsiString defaultOf(QByteArrayView text);
// Two values that differ only in the blanks around them are the same.
bool sameValue(QByteArrayView stored, QByteArrayView value);

// The integer text rule: "0x"/"0X" at the start of a text longer than two
// bytes reads as "$"; after leading spaces, "$" and hex digits (32-bit
// pattern) or an optional sign and decimal digits (32-bit range), and nothing
// after.
std::optional<int> toInt(QByteArrayView text);

// Raises Exception for an entry the file could not hold (see
// TIniFile::CheckEntry).
void checkEntry(const AnsiString& section, const AnsiString& key, const AnsiString& value);

} // namespace IniRules
