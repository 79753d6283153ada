#pragma once
#include "Platform/Text.h"

#include <memory>
#include <optional>

// A profile file: INI text in Windows-932, read and written by the rules of
// the Windows profile API on raw bytes.
//
// Reading: sections and keys match ignoring ASCII letter case only (the second
// byte of a double-byte character is never folded); the first of duplicate
// sections or keys wins; a value is everything after the first "=", blanks
// (space, tab) on both sides removed, then one matching pair of double or
// single quotes removed. A missing file, section or key gives the default with
// its trailing blanks removed. Values are returned whole, whatever their length.
//
// Writing: an existing key gets its value replaced in its own line; every other
// line stays byte for byte; a new key goes after the last key of its section,
// a new section at the end of the file; new lines take the file's line end
// (CR LF for a new file). Every save is all-or-nothing: a temporary file in the
// same folder, flushed to disk and renamed over the old one (whose mode is
// kept; a new file is created 0600). A failed save raises Exception
// "<path> に書き込めません" and leaves the file on disk as it was.
//
// The file is kept parsed. Outside an update, each call checks the file once
// (one stat) and reads it again when someone else changed it.
class TIniFile {
public:
    explicit TIniFile(const AnsiString& fileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    // The path exactly as given, as the file system's bytes.
    const AnsiString& FileName() const;

    AnsiString ReadString(const AnsiString& Section, const AnsiString& Ident,
                          const AnsiString& Default);
    void WriteString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Value);
    // The stored text by the integer rule (StrToInt), or Default.
    int ReadInteger(const AnsiString& Section, const AnsiString& Ident, int Default);
    void WriteInteger(const AnsiString& Section, const AnsiString& Ident, int Value);

    // Groups writes into one save. Between the outermost BeginUpdate and its
    // EndUpdate, writes stay in memory (reads see them) and the file on disk
    // is not looked at again; EndUpdate saves once when anything was written.
    // When that save fails, the pending changes are dropped (the next call
    // reads the file again) and the write error is raised. Updates nest.
    void BeginUpdate();
    void EndUpdate();
    // Drops every change since the outermost BeginUpdate and ends the update.
    void CancelUpdate();
    bool Updating() const;

    // Raises Exception, before anything is written, for an entry the file
    // could not hold: a CR or LF in any of the three, a key with "=" or one
    // that begins with "[", a section that ends with the first byte of a
    // double-byte character.
    static void CheckEntry(const AnsiString& Section, const AnsiString& Ident,
                           const AnsiString& Value);

    // The integer text rule: "0x"/"0X" at the start of a text longer than two
    // bytes reads as "$"; after leading spaces, "$" and hex digits (32-bit
    // pattern) or an optional sign and decimal digits (32-bit range), and
    // nothing after.
    static std::optional<int> StrToInt(const AnsiString& text);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
