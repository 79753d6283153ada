#include "Platform/Profile/TIniFile.h"

#include "Base/Exception.h"
#include "Base/Isolated.h"
#include "Platform/Profile/IniDocument.h"
#include "Platform/Profile/IniEncoding.h"
#include "Platform/Profile/IniRules.h"
#include "Platform/System/FileAccess.h"
#include "Platform/System/FileReplace.h"
#include "Platform/System/Log.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <sys/stat.h>

using FileAccess::Problem;

struct TIniFile::Impl {
    enum class State { Unknown, Absent, Loaded, Unreadable };

    AnsiString path;
    State state = State::Unknown;
    int problem = Problem::NoProblem; // why an Unreadable file could not be read
    bool overwriteAllowed = false;    // the user said an unreadable file may be replaced
    FileAccess::Stamp stamp;          // of the file the document came from
    IniEncoding encoding;             // between the file's bytes and the document's
    IniDocument document;
    int depth = 0;
    bool dirty = false;
    bool readOnly = false; // a copy for later reads: the file as it was then

    // Reads the file again when it is not the one the document came from.
    // Until that read is through the state stays Unknown, so that a read that
    // throws (out of memory) is tried again, never taken for the file.
    void sync() {
        if (readOnly) return;
        const FileAccess::Stamp now = FileAccess::StampOf(path);
        if (state != State::Unknown && now == stamp) return;
        state = State::Unknown;
        encoding.clear();
        document.clear();
        dirty = false;
        stamp = now;
        problem = Problem::NoProblem;
        if (FileAccess::OwnedByOthers(path)) {
            state = State::Unreadable;
            problem = Problem::OthersFile;
            logUnread();
        } else if (!now.exists && FileAccess::LinkLoop(path)) {
            // No save could get past it either: said now.
            state = State::Unreadable;
            problem = ELOOP;
            logUnread();
        } else if (!now.exists) {
            state = State::Absent;
        } else if (!now.regular) {
            // Said at the start like any file that cannot be read, not first
            // by the save.
            state = State::Unreadable;
            problem = S_ISDIR(now.mode) ? EISDIR : Problem::NotAFile;
            logUnread();
        } else {
            load();
        }
    }

    void load() {
        FileAccess::Contents file = FileAccess::ReadWhole(path, MaxFileSize);
        if (!file.bytes) {
            state = State::Unreadable; // never replaced by what little we know of it
            problem = file.problem;
            logUnread();
            return;
        }
        stamp = file.stamp;
        std::optional<QByteArray> text = encoding.load(*file.bytes);
        file.bytes.reset(); // what is kept is the text
        if (!text) {
            // Never written over in some other encoding than its own.
            encoding.clear();
            state = State::Unreadable;
            problem = Problem::UnknownEncoding;
            logUnread();
            return;
        }
        document.load(*text);
        state = State::Loaded;
    }

    // A Unicode file holds text, names too: a name with bytes that form no
    // character (U+FFFD in the file) or a character in another of its
    // Windows-932 codes is held as the file reads it back. nullopt when that
    // is the name as given.
    std::optional<AnsiString> heldName(const AnsiString& name) const {
        if (!encoding.unicode() ||
            std::all_of(name.begin(), name.end(), [](char c) { return uchar(c) < 0x80; }))
            return std::nullopt;
        AnsiString held = encoding.held(name);
        if (held == name) return std::nullopt;
        return held;
    }
    struct Names {
        AnsiString section, key;
    };
    // An entry's names in the document: as given when it is there so (a
    // Windows-932 line of a UTF-8 file), else as the file holds them.
    Names names(const AnsiString& section, const AnsiString& key) const {
        const std::optional<AnsiString> s = heldName(section), k = heldName(key);
        if ((!s && !k) || document.value(section, key)) return {section, key};
        return {s.value_or(section), k.value_or(key)};
    }

    void logUnread() const {
        qCInfo(lcSettings).noquote()
            << "settings file" << QFile::decodeName(path)
            << "refused:" << FileAccess::Reason(problem, true, MaxFileSize);
    }

    void dropPending() {
        encoding.clear();
        document.clear();
        dirty = false;
        state = State::Unknown;
    }

    EIniWriteError writeError(int why) const {
        qCInfo(lcSettings).noquote()
            << "settings file" << QFile::decodeName(path)
            << "not written:" << FileAccess::Reason(why, false, MaxFileSize);
        return EIniWriteError(path, FileAccess::Reason(why, false, MaxFileSize),
                              why == Problem::Unread);
    }

    // A file that could not be read is replaced only when the user said so,
    // and never one that is too large or another user's; no file replaces a
    // folder, a pipe or a device.
    void refuseUnreadFile() {
        if (state != State::Unreadable) return;
        const bool never = problem == Problem::TooLarge || problem == Problem::OthersFile ||
                           problem == EISDIR || problem == Problem::NotAFile || problem == ELOOP;
        if (overwriteAllowed && !never) return;
        const EIniWriteError error = writeError(never ? problem : Problem::Unread);
        dropPending();
        throw error;
    }

    // Before anything changes: the copy stays the file as it was.
    void refuseReadOnly() const {
        if (readOnly) throw std::logic_error("a read-only copy of the settings file is written");
    }

    void save() {
        refuseReadOnly();
        refuseUnreadFile();
        // A file that could not be read is replaced by the rename once the
        // user agreed, whether or not it could be written in place.
        const bool agreed = state == State::Unreadable && overwriteAllowed;
        // Converted and written piece by piece: a save needs no more memory
        // than the load of the same file did.
        bool sameText = true;
        const int why = ReplaceFile(
            path,
            [this, &sameText](const ByteSink& write) {
                qsizetype size = 0;
                IniEncoding::Saver saver(encoding, [&](QByteArrayView bytes) {
                    size += bytes.size();
                    // Never a file that the next start would refuse.
                    return size > MaxFileSize ? int(Problem::SaveTooLarge) : write(bytes);
                });
                document.write([&saver](QByteArrayView text) { return saver.add(text); });
                const int end = saver.finish();
                sameText = saver.sameText();
                return end;
            },
            agreed);
        if (why) {
            dropPending();
            throw writeError(why);
        }
        dirty = false;
        stamp = FileAccess::StampOf(path);
        state = stamp.exists ? State::Loaded : State::Unknown;
        // A Unicode file holds text: bytes that form none went as U+FFFD, and
        // a character written in another of its Windows-932 codes reads back
        // in the usual one. What is kept is what the file now says, read
        // again at the next look.
        if (!sameText) {
            encoding.clear();
            document.clear();
            state = State::Unknown;
        }
    }
};

EIniWriteError::EIniWriteError(const AnsiString& path, const QString& reason, bool unreadFile)
    : Exception(
          QStringLiteral("%1 に書き込めません: %2").arg(Isolated(QFile::decodeName(path)), reason)),
      path_(path), reason_(reason), unreadFile_(unreadFile) {}

TIniFile::TIniFile(const AnsiString& fileName) : d(std::make_unique<Impl>()) {
    d->path = fileName;
}

TIniFile::~TIniFile() = default;

const AnsiString& TIniFile::FileName() const {
    return d->path;
}

AnsiString TIniFile::ReadString(const AnsiString& Section, const AnsiString& Ident,
                                const AnsiString& Default) {
    if (d->depth == 0) d->sync();
    const Impl::Names names = d->names(Section, Ident);
    if (std::optional<AnsiString> value = d->document.value(names.section, names.key))
        return *value;
    return IniRules::defaultOf(Default);
}

bool TIniFile::ReadList(const AnsiString& Section, const AnsiString& Prefix, int n,
                        const std::function<void(int, const QByteArrayView*)>& item) {
    if (d->depth == 0) d->sync();
    // Keys of ASCII bytes only are held as given.
    const bool ascii =
        std::all_of(Prefix.begin(), Prefix.end(), [](char c) { return uchar(c) < 0x80; });
    if (d->heldName(Section) || (d->encoding.unicode() && !ascii)) return false;
    d->document.list(Section, Prefix, n, item);
    return true;
}

void TIniFile::WriteString(const AnsiString& Section, const AnsiString& Ident,
                           const AnsiString& Value) {
    CheckEntry(Section, Ident, Value);
    d->refuseReadOnly();
    if (d->depth == 0) d->sync();
    const Impl::Names names = d->names(Section, Ident);
    if (d->document.set(names.section, names.key, Value)) d->dirty = true;
    if (d->depth == 0 && d->dirty) d->save();
}

void TIniFile::DeleteKey(const AnsiString& Section, const AnsiString& Ident) {
    d->refuseReadOnly();
    if (d->depth == 0) d->sync();
    const Impl::Names names = d->names(Section, Ident);
    if (d->document.remove(names.section, names.key)) d->dirty = true;
    if (d->depth == 0 && d->dirty) d->save();
}

int TIniFile::ReadInteger(const AnsiString& Section, const AnsiString& Ident, int Default) {
    return StrToInt(ReadString(Section, Ident, AnsiString())).value_or(Default);
}

void TIniFile::WriteInteger(const AnsiString& Section, const AnsiString& Ident, int Value) {
    WriteString(Section, Ident, AnsiString::number(Value));
}

std::unique_ptr<TIniFile> TIniFile::ReadOnlyCopy() {
    if (d->depth == 0) d->sync();
    auto copy = std::make_unique<TIniFile>(d->path);
    copy->d->state = d->state;
    copy->d->problem = d->problem;
    copy->d->stamp = d->stamp;
    copy->d->encoding = d->encoding;
    copy->d->document = d->document;
    copy->d->readOnly = true;
    return copy;
}

bool TIniFile::SectionExists(const AnsiString& Section) {
    if (d->depth == 0) d->sync();
    return d->document.hasSection(d->heldName(Section).value_or(Section)) ||
           d->document.hasSection(Section);
}

void TIniFile::BeginUpdate() {
    // Counted only once the read went through: a read that throws leaves no
    // update open to hold every later write back.
    if (d->depth == 0) d->sync();
    ++d->depth;
}

void TIniFile::EndUpdate() {
    if (d->depth == 0) return;
    if (--d->depth == 0 && d->dirty) d->save();
}

void TIniFile::CancelUpdate() {
    if (d->depth == 0) return;
    d->depth = 0;
    if (d->dirty) d->dropPending();
}

bool TIniFile::Unicode() {
    if (d->depth == 0) d->sync();
    return d->encoding.unicode();
}

bool TIniFile::Updating() const {
    return d->depth > 0;
}

QString TIniFile::ReadProblem() {
    if (d->depth == 0) d->sync();
    if (d->state != Impl::State::Unreadable) return {};
    return QStringLiteral("%1 を読み込めません: %2")
        .arg(Isolated(QFile::decodeName(d->path)),
             FileAccess::Reason(d->problem, true, MaxFileSize));
}

void TIniFile::AllowOverwrite() {
    d->overwriteAllowed = true;
}

void TIniFile::CheckEntry(const AnsiString& Section, const AnsiString& Ident,
                          const AnsiString& Value) {
    IniRules::checkEntry(Section, Ident, Value);
}

std::optional<int> TIniFile::StrToInt(const AnsiString& text) {
    return IniRules::toInt(text);
}
