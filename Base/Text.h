#pragma once
// Texts of the system are Windows-932 byte strings; conversion to and from
// Unicode happens only where text meets the toolkit or the OS.
#include <QByteArray>
#include <QString>
#include <optional>

using AnsiString = QByteArray;

namespace Cp932 {

// Decodes for display: bytes that are not valid Windows-932 show as U+FFFD;
// carried characters (below) come back as themselves.
QString decode(const AnsiString& bytes);

// Encodes exactly; nullopt when some character has no Windows-932 form
// (never a silent "?").
std::optional<AnsiString> encode(const QString& text);

// Encodes every character: as Windows-932 where that form reads back as the
// same character, otherwise carried. Texts of a Unicode settings file keep
// this way what Windows-932 cannot hold (𠮷, emoji, the ¥ that would come
// back as "\", a lone surrogate) through the program and back into the file.
// A carried character is 0x85 0xFF, which no Windows-932 text has (0x85
// starts no character, and 0xFF is never a second byte; a lone 0xFD, 0xFE or
// 0xFF is a character to Windows), then its code (or lone surrogate) in five
// bytes 0xC0-0xDF, five bits each, high bits first: no ASCII, no lead byte
// but the mark's own, which takes the mark's second byte, and no quote or
// fence mark, so the profile rules read past it as past a few characters.
AnsiString encodeCarrying(const QString& text);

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
