#pragma once
#include "Base/Exception.h"
#include "Base/Text.h"

#include <QByteArrayView>
#include <functional>
#include <memory>
#include <optional>

// A profile file: INI text in Windows-932, read and written by the rules of
// the Windows profile API on raw bytes. A file that begins with a UTF-16 (LE
// or BE) or a UTF-8 byte-order mark is read in that encoding and written back
// in it, mark included (IniEncoding); so is UTF-16 without a mark, told by
// its first section header, and written back without one. Their texts carry
// the characters Windows-932 cannot hold (Cp932::encodeCarrying); they hold
// names as text too, so a name with bytes that form no character (U+FFFD in
// the file) or a character in another of its codes is found by the name
// given, as the file reads it back, unless the file has it as given. A file
// whose encoding cannot be told reads as one that could not be read.
//
// Reading: sections and keys match ignoring ASCII letter case only (the second
// byte of a double-byte character is never folded); the first of duplicate
// sections or keys wins; blanks (space, tab, 0x0B, 0x0C and the end-of-file
// mark 0x1A) around section names, keys and values do not count. A value is
// everything after the first "=" up to the line's end (NULs too), blanks on both
// sides removed, then one matching pair of double or single quotes removed. A
// missing file, section or key gives the default with its trailing blanks and
// then one matching pair of quotes removed. Values are returned whole,
// whatever their length.
//
// Writing: an existing key gets its value replaced in its own line, unless it
// holds that value already (blanks around either aside): then neither the
// line nor the file is touched. Every other line stays byte for byte; a new
// key goes after the last key of its section,
// a new section at the end of the file; new lines take the file's line end
// (CR LF for a new file). Every save is all-or-nothing: a temporary file in the
// same folder, flushed to disk and renamed over the old one. The temporary
// file stays 0600 until its data is in; then it takes the old file's mode
// when that was the user's own (a new file stays 0600). Symbolic links are
// followed and kept; a link to a file that does not exist yet creates it. A
// failed save raises EIniWriteError and leaves the file on disk as it was;
// so does a save that would be larger than MaxFileSize (its temporary file
// goes once it passes that size).
//
// Files and links of other users (root aside) are never followed, read or
// written. A file that could not be read, or is larger than MaxFileSize,
// reads as empty and is never replaced, unless the user allowed it
// (AllowOverwrite; never for a file too large or another user's): then the
// rename replaces it even where it could not be written in place (root's
// file, left by a start as root, in the user's folder).
//
// The file is kept parsed. Outside an update, each call checks the file once
// (one stat) and reads it again when someone else changed it.
// A failed save: "<path> に書き込めません: <reason>", the reason in the user's words.
class EIniWriteError : public Exception {
public:
    EIniWriteError(const AnsiString& path, const QString& reason, bool unreadFile);
    const AnsiString& Path() const { return path_; }
    const QString& Reason() const { return reason_; }
    // The save was refused because the file could not be read: it goes ahead
    // once the user allows it (TIniFile::AllowOverwrite).
    bool UnreadFile() const { return unreadFile_; }

private:
    AnsiString path_;
    QString reason_;
    bool unreadFile_;
};

class TIniFile {
public:
    // Larger settings files are refused, and so is a save that would be
    // larger. A loaded file takes at most four times its size in memory
    // (bench/settings_memory.cpp, 16 to 60 MiB): its size for blank lines and
    // comments, 1.4 to 1.8 times for one key again and again or the program's
    // lists, 2.5 to 2.8 times for a section header per line, and 3.3 to 3.5
    // times for nothing but short keys in a section that is looked up. A save
    // takes no more than the load did: it converts and writes a piece at a time.
    static constexpr qsizetype MaxFileSize = qsizetype(64) << 20;

    explicit TIniFile(const AnsiString& fileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    // The path exactly as given, as the file system's bytes.
    const AnsiString& FileName() const;

    AnsiString ReadString(const AnsiString& Section, const AnsiString& Ident,
                          const AnsiString& Default);
    void WriteString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Value);
    // Takes the key's line out of the file (saved as a write is); nothing
    // when there is no such key. Its section's header stays.
    void DeleteKey(const AnsiString& Section, const AnsiString& Ident);
    // The values of a list's keys, Prefix followed by 0 to n - 1, as
    // ReadString reads them, each handed to `item(i, &value)` (a view good
    // for the call only), or to `item(i, nullptr)` for a missing key; `item`
    // must not call this file. False, and nothing handed, for names that a
    // Unicode file may hold otherwise than as given: read them one by one.
    bool ReadList(const AnsiString& Section, const AnsiString& Prefix, int n,
                  const std::function<void(int, const QByteArrayView*)>& item);
    // The stored text by the integer rule (StrToInt), or Default.
    int ReadInteger(const AnsiString& Section, const AnsiString& Ident, int Default);
    void WriteInteger(const AnsiString& Section, const AnsiString& Ident, int Value);

    // The file as it reads now (held writes too), for reads later that must
    // see it so whatever happens to the file since: the copy never looks at
    // the disk and never writes (a write throws). It shares the bytes read.
    std::unique_ptr<TIniFile> ReadOnlyCopy();
    // Whether reading reaches a section of that name, without splitting its
    // lines.
    bool SectionExists(const AnsiString& Section);

    // Groups writes into one save. Between the outermost BeginUpdate and its
    // EndUpdate, writes stay in memory (reads see them) and the file on disk
    // is not looked at again; EndUpdate saves once when anything changed.
    // When that save fails, the pending changes are dropped (the next call
    // reads the file again) and the write error is raised. Updates nest.
    // A BeginUpdate whose read of the file throws has begun nothing.
    void BeginUpdate();
    void EndUpdate();
    // Drops every change since the outermost BeginUpdate and ends the update.
    void CancelUpdate();
    bool Updating() const;

    // Whether the file is Unicode (UTF-16 or UTF-8 with a mark), so that its
    // texts may hold what Windows-932 cannot. A new file is Windows-932.
    bool Unicode();

    // Why the file on disk could not be read ("<path> を読み込めません: <reason>"),
    // or empty when it was read or is not there.
    QString ReadProblem();
    // The user agreed that a file that could not be read may be replaced.
    void AllowOverwrite();

    // Raises Exception, before anything is written, for an entry the file
    // could not hold: a CR or LF in any of the three, a key with "=" or one
    // that begins with "[", a section with a NUL byte or one that ends with
    // the first byte of a double-byte character.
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
