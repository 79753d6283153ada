#pragma once
// Texts of the system are Windows-932 byte strings; conversion to and from
// Unicode happens only where text meets the toolkit or the OS.
#include <QByteArray>
#include <QString>
#include <optional>

using AnsiString = QByteArray;

namespace Cp932 {

// Decodes for display: bytes that are not valid Windows-932 show as U+FFFD.
QString decode(const AnsiString& bytes);

// Encodes exactly; nullopt when some character has no Windows-932 form
// (never a silent "?").
std::optional<AnsiString> encode(const QString& text);

// True when byte b can start a double-byte character.
constexpr bool isLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

} // namespace Cp932

// The user locale's case-insensitive comparison: letter case is ignored
// (full-width Latin, Greek and Cyrillic included), width and kana type are not.
// caseKey() gives a key such that two texts compare equal exactly when their
// keys are equal; invalid bytes stay distinct from every character.
QString caseKey(const AnsiString& text);
bool sameTextIgnoringCase(const AnsiString& a, const AnsiString& b);
