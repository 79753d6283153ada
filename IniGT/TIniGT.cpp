/*
 * Resolves a settings name to a path and passes typed reads and writes on to a TIniFile made for
 * that path. Text values are fenced on the way in and lose the fence on the way out. Methods that
 * write a value check it and its key first, then have the config folder made if the file was
 * placed there, and only then write. List and position methods work inside an update group.
 * Assigning a name or a default folder replaces the file object, and an update still open is begun
 * again on the new one.
 */
#include "IniGT/TIniGT.h"

#include "Base/Isolated.h"
#include "Platform/Profile/TUpdateGroup.h"
#include "Platform/System/FileAccess.h"
#include "Platform/System/Folders.h"
#include "Platform/System/Log.h"
#include "Platform/Vcl/TApplication.h"

#include <QFile>

#include <charconv>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Byte values, since texts here are Windows-932, where each of these half-width brackets is a
// single byte.
const char openMark = '\xA2';  // ｢
const char closeMark = '\xA3'; // ｣

// "/" comes out empty, which suits a home folder of "/": ConfigFolder then gives "/.config".
AnsiString withoutTrailingSlashes(AnsiString path) {
    while (path.endsWith('/'))
        path.chop(1);
    return path;
}

bool hasLineBreak(const AnsiString& s) {
    for (const char c : s)
        if (c == '\r' || c == '\n') return true;
    return false;
}

// List item keys ("Post.0", "Post.1", ...) built in one reused buffer. A list
// is read and written in order: the key after the last one is counted up in
// place, digit by digit, rather than formatted again.
class ItemKey {
public:
    explicit ItemKey(const AnsiString& name) : key_(name + '.'), prefix_(key_.size()) {}
    // The result refers to the one buffer, so the next call changes it.
    const AnsiString& operator()(int i) {
        // Before the first call last_ is -1 and the buffer has no digits; without the second test,
        // item 0 would be counted up from nothing into "Post.1".
        if (i == last_ + 1 && last_ >= 0) return next();
        char digits[16];
        const auto r = std::to_chars(digits, digits + sizeof digits, i);
        key_.resize(prefix_ + (r.ptr - digits));
        std::memcpy(key_.data() + prefix_, digits, size_t(r.ptr - digits));
        last_ = i;
        return key_;
    }

private:
    const AnsiString& next() {
        ++last_;
        char* d = key_.data();
        qsizetype at = key_.size();
        // "Post.199" turns its nines to 0 and raises the 1, giving "Post.200". In "Post.99" no
        // digit is left to raise, so a 1 goes in front: "Post.100".
        while (at > prefix_ && d[at - 1] == '9')
            d[--at] = '0';
        if (at == prefix_)
            key_.insert(prefix_, '1');
        else
            ++d[at - 1];
        return key_;
    }

    // Must stay declared before prefix_, which is initialized from its size.
    AnsiString key_;
    qsizetype prefix_;
    int last_ = -1;
};

} // namespace

// A file object with an empty name stands in until a name is resolved, so that FullPath and the
// calls passed through have something to go to.
TIniGT::TIniGT(TComponent* owner) : TComponent(owner), FIniFile(std::make_unique<TIniFile>("")) {}

TIniGT::~TIniGT() = default;

AnsiString TIniGT::ConfigFolder() {
    const AnsiString xdg = qgetenv("XDG_CONFIG_HOME");
    // Only an absolute value counts, as the XDG base directory specification asks. A lone "/" is
    // kept, since stripping it would leave no path.
    if (xdg.startsWith('/')) return xdg.size() > 1 ? withoutTrailingSlashes(xdg) : xdg;
    AnsiString home = qgetenv("HOME");
    if (home.isEmpty()) home = Folders::UserHome();
    return withoutTrailingSlashes(home) + "/.config";
}

AnsiString TIniGT::DefaultFileName(const AnsiString& exeName) {
    // Without a slash lastIndexOf gives -1, so the whole name is taken. "/opt/Pirum.bin" becomes
    // "Pirum", then "Pirum.INI", "pirum.ini" and at last "Pirum.ini".
    AnsiString name = exeName.mid(exeName.lastIndexOf('/') + 1);
    const qsizetype dot = name.lastIndexOf('.');
    if (dot >= 0) name.truncate(dot);
    name += ".INI";
    // Byte by byte, second bytes of double-byte characters included.
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c + 0x20);
    // There is a first byte even for an empty program path, as the extension has been added by
    // now.
    if (name[0] >= 'a' && name[0] <= 'z') name[0] = char(name[0] - 0x20);
    return name;
}

void TIniGT::resolvePath(const AnsiString& name) {
    FFileName = name;
    FIniFile.reset();
    // Filled again below only when the file goes into the config folder; for any other path
    // prepareFolder has nothing to make.
    FCreateFolder.clear();
    AnsiString full;
    QString why;
    if (name.contains('/')) {
        full = name; // a folder is given: used as it is, relative or not
        why = QStringLiteral("as named");
    } else if (FDefaultDir == ddApplication) {
        const AnsiString exe = Application ? Application->ExeName() : AnsiString();
        // Keeps the final slash, so that the name can follow directly. A program path without a
        // slash gives an empty folder, and "." is asked about in its place.
        const AnsiString folder = exe.left(exe.lastIndexOf('/') + 1);
        // An installed copy cannot write beside itself, and a copy in a shared
        // folder must not: the user's config folder takes the file instead.
        const QString refusal = Folders::Refusal(folder.isEmpty() ? AnsiString(".") : folder);
        if (refusal.isEmpty()) {
            full = folder + name;
            why = QStringLiteral("beside the program");
        } else {
            FCreateFolder = ConfigFolder();
            full = FCreateFolder + '/' + name;
            why = QStringLiteral("in the config folder: the program folder %1 is %2")
                      .arg(QFile::decodeName(folder), refusal);
        }
    } else {
        // ddWindows, and ddNone's bare names, which the profile API would
        // place in the Windows folder.
        FCreateFolder = ConfigFolder();
        full = FCreateFolder + '/' + name;
        why = QStringLiteral("in the config folder, as DefaultDir asks");
    }
    if (!name.isEmpty())
        qCInfo(lcSettings).noquote() << "settings file" << QFile::decodeName(full) << why;
    FIniFile = std::make_unique<TIniFile>(full);
    // The new object knows nothing of the update already open. One call is enough at any depth,
    // since the nesting is counted here.
    if (FUpdateDepth > 0) FIniFile->BeginUpdate();
}

// The path is resolved again even for an unchanged value, so a call during an update costs the
// held writes.
void TIniGT::SetDefaultDir(TIniGTDefaultDir value) {
    FDefaultDir = value;
    resolvePath(FFileName);
}

void TIniGT::SetFileName(const AnsiString& value) {
    resolvePath(value);
}

void TIniGT::SetFence(TIniGTFence value) {
    if (value != FFence) {
        // The warning holds nothing back: the new value is taken all the same.
        if (Designing() && FFence == fnVer11Mode && Application)
            Application->ShowWarning(
                QStringLiteral("警告"),
                QStringLiteral("fnVer11Mode以外の値にすると、TIniGTのVer1.0とVer1.1で書き込んだﾌｧｲﾙ"
                               "を正しく読めない事があります。"));
        FFence = value;
    }
    // Cleared for an unchanged value too, so that an fnNone that was assigned counts as chosen and
    // Loaded leaves it alone.
    FFenceUnassigned = false;
}

void TIniGT::Loaded() {
    TComponent::Loaded();
    // A name assigned earlier wins. The default goes through SetFileName, so DefaultDir decides
    // its place as well.
    if (FFileName.isEmpty() && !Designing())
        SetFileName(DefaultFileName(Application ? Application->ExeName() : AnsiString()));
    if (Designing() && FFenceUnassigned) FFence = fnVer11Mode;
}

AnsiString TIniGT::fenced(const AnsiString& text) const {
    switch (FFence) {
    case fnDoubleQuote:
        return '"' + text + '"';
    case fnParenthesis:
    // fnVer11Mode writes the corner marks but reads either kind of fence.
    case fnVer11Mode:
        return openMark + text + closeMark;
    case fnNone:
        break;
    }
    return text;
}

QByteArrayView TIniGT::unfencedText(QByteArrayView r) const {
    // A lone mark must not serve as both ends. Of longer texts one pair is taken off: under
    // fnDoubleQuote, ""a"" becomes "a", still in quotes. The view points into r's bytes and lives
    // no longer than they do.
    if (r.size() < 2) return r;
    const bool quotes =
        r.front() == '"' && r.back() == '"' && (FFence == fnDoubleQuote || FFence == fnVer11Mode);
    const bool corners = r.front() == openMark && r.back() == closeMark &&
                         (FFence == fnParenthesis || FFence == fnVer11Mode);
    if (quotes || corners) return r.sliced(1, r.size() - 2);
    return r;
}

AnsiString TIniGT::unfenced(const AnsiString& r) const {
    const QByteArrayView text = unfencedText(r);
    // Equal sizes mean that no fence came off; r is then returned as it is, sharing its bytes
    // instead of copying them.
    return text.size() == r.size() ? r : text.toByteArray();
}

void TIniGT::prepareFolder() {
    // The folder's name is kept after it is made, so each later write asks for the folder again.
    if (FCreateFolder.isEmpty()) return;
    // Said as it is: a home folder the user may not write is not a missing
    // folder.
    if (const int why = Folders::MakePath(FCreateFolder))
        throw EIniWriteError(FullPath(),
                             QStringLiteral("フォルダー %1 を作れません (%2)")
                                 .arg(Isolated(QFile::decodeName(FCreateFolder)),
                                      FileAccess::Reason(why, false, TIniFile::MaxFileSize)),
                             false);
}

AnsiString TIniGT::ReadString(const AnsiString& Section, const AnsiString& Ident,
                              const AnsiString& Default) {
    if (FFence == fnNone) return FIniFile->ReadString(Section, Ident, Default);
    // The answer may be the default itself, so the default is fenced too; otherwise one with
    // quotes of its own would lose them under fnDoubleQuote.
    return unfenced(FIniFile->ReadString(Section, Ident, fenced(Default)));
}

void TIniGT::WriteString(const AnsiString& Section, const AnsiString& Ident,
                         const AnsiString& Value) {
    // Checked before the folder is made, so that a refused entry leaves no new folder behind.
    TIniFile::CheckEntry(Section, Ident, Value);
    prepareFolder();
    FIniFile->WriteString(Section, Ident, fenced(Value));
}

void TIniGT::DeleteKey(const AnsiString& Section, const AnsiString& Ident) {
    FIniFile->DeleteKey(Section, Ident);
}

int TIniGT::ReadInteger(const AnsiString& Section, const AnsiString& Ident, int Default) {
    return FIniFile->ReadInteger(Section, Ident, Default);
}

void TIniGT::WriteInteger(const AnsiString& Section, const AnsiString& Ident, int Value) {
    // Numbers are stored without a fence in every mode, so the value needs no check, only the
    // names.
    TIniFile::CheckEntry(Section, Ident, AnsiString());
    prepareFolder();
    FIniFile->WriteInteger(Section, Ident, Value);
}

void TIniGT::ReadStrings(const AnsiString& Section, const AnsiString& Name, TStrings& Strings) {
    std::vector<AnsiString> items;
    TUpdateGroup group(*this); // one look at the disk for the whole list
    const int count = Strings.Count();
    // The list's present length is the default, so a file without this list gives the same items
    // back through their own defaults. A count of 250000 is read as 100000; zero or less empties
    // the list.
    const int n = std::min(FIniFile->ReadInteger(Section, Name + ".Count", count), MaxListCount);
    if (n > 0) items.reserve(size_t(n));
    ItemKey key(Name);
    const auto defaultOf = [&](int i) {
        return ReadString(Section, key(i), i < count ? Strings.Get(i) : AnsiString());
    };
    // The values found are copied once, straight from the file's bytes; a
    // missing item's default is read after the walk, as any other read.
    std::vector<int> missing;
    const bool listed =
        n > 0 &&
        FIniFile->ReadList(Section, Name + '.', n, [&](int i, const QByteArrayView* value) {
            // The empty text pushed for a missing item holds its place, so that items[i] is still
            // item i when the defaults are filled in.
            if (!value) missing.push_back(i);
            items.push_back(value ? unfencedText(*value).toByteArray() : AnsiString());
        });
    // The else branch appends, so it counts on ReadList having handed over no item when it returns
    // false.
    if (listed)
        for (const int i : missing)
            items[size_t(i)] = defaultOf(i);
    else
        for (int i = 0; i < n; ++i)
            items.push_back(defaultOf(i));
    group.Commit();
    Strings.Assign(std::move(items)); // last, so that a failure leaves the list as it was
}

void TIniGT::WriteStrings(const AnsiString& Section, const AnsiString& Name,
                          const TStrings& Strings) {
    const std::vector<AnsiString> items = Strings.ToVector();
    const AnsiString countKey = Name + ".Count";
    ItemKey key(Name);
    // Refuse the whole list before anything is written.
    TIniFile::CheckEntry(Section, countKey, AnsiString());
    TIniFile::CheckEntry(Section, key(0), AnsiString()); // every item key is like this one
    // The keys have passed already, so only an item with a line break needs the full check, and a
    // long list builds no keys here.
    for (size_t i = 0; i < items.size(); ++i)
        if (hasLineBreak(items[i])) TIniFile::CheckEntry(Section, key(int(i)), items[i]);
    prepareFolder();
    TUpdateGroup group(*this);
    int count = int(items.size());
    // A list read at the bound from a longer one keeps the longer count, so
    // that the entries past the bound stay counted in the file.
    if (count == MaxListCount)
        count = std::max(count, FIniFile->ReadInteger(Section, countKey, count));
    // With 250000 in the file and exactly 100000 items, 250000 is written; a shorter list writes
    // its own length. Item keys past that length are not removed, but ReadStrings stops at the
    // count.
    FIniFile->WriteInteger(Section, countKey, count);
    for (size_t i = 0; i < items.size(); ++i) {
        if (FFence == fnNone)
            FIniFile->WriteString(Section, key(int(i)), items[i]);
        else
            FIniFile->WriteString(Section, key(int(i)), fenced(items[i]));
    }
    group.Commit();
}

void TIniGT::ReadPosition(const AnsiString& Section, const AnsiString& Name, TControl& Control) {
    TUpdateGroup group(*this);
    const int left = FIniFile->ReadInteger(Section, Name + ".X", Control.Left());
    const int top = FIniFile->ReadInteger(Section, Name + ".Y", Control.Top());
    group.Commit();
    // Moved only after both reads have succeeded, so that a failure leaves the control where it
    // was.
    Control.SetLeft(left);
    Control.SetTop(top);
}

void TIniGT::WritePosition(const AnsiString& Section, const AnsiString& Name,
                           const TControl& Control) {
    const AnsiString x = Name + ".X";
    const AnsiString y = Name + ".Y";
    // Both keys are checked before either is written.
    TIniFile::CheckEntry(Section, x, AnsiString());
    TIniFile::CheckEntry(Section, y, AnsiString());
    prepareFolder();
    TUpdateGroup group(*this);
    FIniFile->WriteInteger(Section, x, Control.Left());
    FIniFile->WriteInteger(Section, y, Control.Top());
    group.Commit();
}

std::unique_ptr<TIniGT> TIniGT::ReadOnlyCopy() {
    auto copy = std::make_unique<TIniGT>(nullptr);
    // The fields are set directly: SetFileName or SetDefaultDir would resolve the path and put an
    // ordinary TIniFile in the copy's place.
    copy->FIniFile = FIniFile->ReadOnlyCopy();
    copy->FFileName = FFileName;
    copy->FDefaultDir = FDefaultDir;
    copy->FFence = FFence;
    copy->FFenceUnassigned = FFenceUnassigned;
    return copy;
}

void TIniGT::BeginUpdate() {
    // The file object sees only the outermost level. The depth is raised after its call, so that
    // an exception there leaves no level open.
    if (FUpdateDepth == 0) FIniFile->BeginUpdate();
    ++FUpdateDepth;
}

void TIniGT::EndUpdate() {
    if (FUpdateDepth == 0) return;
    // The depth is 0 before the save runs, so a save that throws still leaves the update closed.
    if (--FUpdateDepth == 0) FIniFile->EndUpdate();
}

void TIniGT::CancelUpdate() {
    // All levels end at once: after two BeginUpdate calls and this one, the EndUpdate calls still
    // to come find 0 and do nothing.
    FUpdateDepth = 0;
    FIniFile->CancelUpdate();
}
