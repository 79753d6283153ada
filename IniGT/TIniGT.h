#pragma once
#include "Base/Text.h"
#include "Platform/Profile/TIniFile.h"
#include "Platform/Vcl/TComponent.h"
#include "Platform/Vcl/TControl.h"
#include "Platform/Vcl/TStrings.h"

#include <memory>

enum TIniGTDefaultDir : unsigned char { ddApplication, ddWindows, ddNone };
enum TIniGTFence : unsigned char { fnDoubleQuote, fnParenthesis, fnVer11Mode, fnNone };

// Typed values, string lists and control positions in an INI settings file.
// Places a bare file name by DefaultDir, derives a default name from the
// program file in Loaded, and fences text values so that blanks at their ends
// survive the profile file's trimming.
//
// Every read and write operation checks the file once; WriteStrings and
// WritePosition are each saved all at once. Between BeginUpdate and EndUpdate
// all writes are held and saved together by EndUpdate; if that save fails the
// file stays as it was and the held writes are dropped.
class TIniGT : public TComponent {
public:
    // Lists longer than this are read as this many items; writing a list of
    // exactly this many keeps a larger count already in the file.
    static constexpr int MaxListCount = 100000;

    explicit TIniGT(TComponent* owner);
    ~TIniGT() override;

    void Loaded() override;

    TIniGTDefaultDir DefaultDir() const { return FDefaultDir; }
    void SetDefaultDir(TIniGTDefaultDir value);
    // The name exactly as last assigned, never the resolved path.
    const AnsiString& FileName() const { return FFileName; }
    void SetFileName(const AnsiString& value);
    TIniGTFence Fence() const { return FFence; }
    void SetFence(TIniGTFence value);

    // The settings file's resolved full path (file system bytes).
    const AnsiString& FullPath() const { return FIniFile->FileName(); }

    AnsiString ReadString(const AnsiString& Section, const AnsiString& Ident,
                          const AnsiString& Default);
    void WriteString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Value);
    // Takes the key out of the file; nothing when it is not there.
    void DeleteKey(const AnsiString& Section, const AnsiString& Ident);
    int ReadInteger(const AnsiString& Section, const AnsiString& Ident, int Default);
    void WriteInteger(const AnsiString& Section, const AnsiString& Ident, int Value);
    void ReadStrings(const AnsiString& Section, const AnsiString& Name, TStrings& Strings);
    void WriteStrings(const AnsiString& Section, const AnsiString& Name, const TStrings& Strings);
    void ReadPosition(const AnsiString& Section, const AnsiString& Name, TControl& Control);
    void WritePosition(const AnsiString& Section, const AnsiString& Name, const TControl& Control);

    // The file as it reads now, for reads later that must see it so (the
    // users' lists read on demand): a store of no owner that never looks at
    // the disk again and never writes (TIniFile::ReadOnlyCopy).
    std::unique_ptr<TIniGT> ReadOnlyCopy();
    // Whether the file has the section, found without reading its lines.
    bool SectionExists(const AnsiString& Section) { return FIniFile->SectionExists(Section); }

    // Groups writes into one all-or-nothing save; they nest. Reads inside see
    // the held writes and do not look at the disk again. CancelUpdate drops
    // everything held since the outermost BeginUpdate and ends the update.
    // Re-resolving the path during an update drops what was held for the
    // old file.
    void BeginUpdate();
    void EndUpdate();
    void CancelUpdate();

    // Why the settings file could not be read, or empty (TIniFile).
    QString ReadProblem() { return FIniFile->ReadProblem(); }
    // The user agreed that a settings file that could not be read may be
    // replaced by the next save.
    void AllowOverwrite() { FIniFile->AllowOverwrite(); }
    // Whether the settings file is Unicode, so that texts may hold what
    // Windows-932 cannot (TIniFile).
    bool Unicode() { return FIniFile->Unicode(); }

    // The per-user folder that stands in for the Windows folder:
    // $XDG_CONFIG_HOME, else $HOME/.config (file system bytes, no final "/").
    static AnsiString ConfigFolder();
    // The settings name derived from a program file's path ("pirum" gives
    // "Pirum.ini").
    static AnsiString DefaultFileName(const AnsiString& exeName);

private:
    void resolvePath(const AnsiString& name);
    AnsiString fenced(const AnsiString& text) const;
    AnsiString unfenced(const AnsiString& text) const;
    QByteArrayView unfencedText(QByteArrayView text) const;
    void prepareFolder();

    bool FFenceUnassigned = true;
    std::unique_ptr<TIniFile> FIniFile;
    TIniGTDefaultDir FDefaultDir = ddApplication;
    AnsiString FFileName;
    TIniGTFence FFence = fnNone;
    AnsiString FCreateFolder; // made on the first write: the config folder we placed the file in
    int FUpdateDepth = 0;
};
