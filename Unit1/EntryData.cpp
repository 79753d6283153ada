#include "Unit1/EntryData.h"

#include "Base/Isolated.h"
#include "IniGT/TIniGT.h"
#include "Platform/Profile/TUpdateGroup.h"
#include "Platform/System/Log.h"
#include "Unit1/Storable.h"

#include <QStringList>
#include <algorithm>
#include <unicode/normalizer2.h>

namespace {
const AnsiString UsersSection = "Users";

AnsiString nameKey(int user) {
    return "Name" + AnsiString::number(user + 1);
}

// The file takes one pair of quotes off a value: a name in quotes keeps its
// own inside another pair.
AnsiString nameValue(const AnsiString& name) {
    const bool quoted = name.size() >= 2 && (name.front() == '"' || name.front() == '\'') &&
                        name.back() == name.front();
    return quoted ? '"' + name + '"' : name;
}

// A name as people see it: width and letter case folded, by Unicode's
// NFKC_Casefold (Ｔａｒｏ and TARO are Taro, ﾀﾛｳ is タロウ), so that two
// people who look the same in the menu cannot both be there.
QString seenAs(const QString& name) {
    UErrorCode error = U_ZERO_ERROR;
    const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(error);
    if (U_FAILURE(error)) return name.toCaseFolded();
    const icu::UnicodeString in(reinterpret_cast<const UChar*>(name.utf16()), int32_t(name.size()));
    const icu::UnicodeString out = fold->normalize(in, error);
    if (U_FAILURE(error)) return name.toCaseFolded();
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}
} // namespace

QString EntryData::ShownName(const AnsiString& name) {
    QString shown = Cp932::decode(name);
    if (shown.size() <= MaxNameLength) return shown;
    qsizetype cut = MaxNameLength;
    if (shown.at(cut - 1).isHighSurrogate()) --cut;
    return shown.left(cut) + u'…';
}

bool EntryData::hasLists(TIniGT& store, int slot) {
    for (int row = 0; row < RowCount; ++row)
        if (!store.ReadString(sectionOf(slot, row), AnsiString(Rows[row].key) + ".Count", {})
                 .isEmpty())
            return true;
    return false;
}

EntryData::EntryData() {
    users_.push_back(newUser(DefaultName(0)));
    for (int row = 0; row < RowCount; ++row)
        rows_[size_t(row)].OnChanged.Add([this, row](const ListChange& change) {
            if (change.kind != ListChange::Show) Changed(row);
        });
    showRows();
}

void EntryData::showRows() {
    for (int row = 0; row < RowCount; ++row)
        rows_[size_t(row)].Show(&History(row));
}

EntryData::EntryData(const EntryData& other)
    : current_(other.current_), nextId_(other.nextId_), position_(other.position_),
      generation_(other.generation_) {
    // On the thread that owns `other`: the file's bytes are read by no other.
    other.readAll();
    file_ = other.file_;
    users_.reserve(other.users_.size());
    for (const auto& user : other.users_)
        users_.push_back(std::make_unique<User>(*user));
    showRows();
}

std::unique_ptr<EntryData::User> EntryData::newUser(const AnsiString& name) {
    auto user = std::make_unique<User>();
    user->name = name;
    user->id = nextId_++;
    return user;
}

AnsiString EntryData::DefaultName(int user) {
    return *Cp932::encode(user == 0 ? QStringLiteral("本人")
                                    : QStringLiteral("%1人目").arg(user + 1));
}

QString EntryData::NameProblem(const QString& name, int except, AnsiString* bytes) const {
    // The file keeps no blanks at a value's ends.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("名前を入れてください");
    // A value is one line of the file, and a tab would split the menu item.
    for (const QChar c : trimmed)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("名前に改行やタブは使えません");
    QString problem;
    const std::optional<AnsiString> stored = StorableText(trimmed, &problem);
    if (!stored) return problem;
    if (trimmed.size() > MaxNameLength)
        return QStringLiteral("名前は %1 文字までにしてください").arg(MaxNameLength);
    const QString seen = seenAs(Cp932::decode(*stored));
    for (int u = 0; u < UserCount(); ++u)
        if (u != except && seenAs(Cp932::decode(UserName(u))) == seen)
            return QStringLiteral("「%1」はもういます。ほかの名前にしてください")
                .arg(Isolated(ShownName(UserName(u))));
    if (bytes) *bytes = *stored;
    return {};
}

void EntryData::usersChanged() {
    showRows();
    OnUsersChanged();
    Changed(-1);
}

void EntryData::SwitchTo(int user) {
    if (user < 0 || user >= UserCount() || user == current_) return;
    listsOf(user); // the rows show it next
    current_ = user;
    usersChanged();
}

void EntryData::AddUser(const AnsiString& name, bool copyCurrent) {
    if (UserCount() >= MaxUsers) return;
    std::unique_ptr<User> user = newUser(name);
    // The values shown, not the histories: another person's older values
    // would be one pick away in this person's form.
    if (copyCurrent)
        for (int row = 0; row < RowCount; ++row)
            if (History(row).Count() > 0) user->histories[size_t(row)].Add(History(row).Get(0));
    users_.push_back(std::move(user));
    current_ = UserCount() - 1;
    usersChanged();
}

void EntryData::RenameUser(int user, const AnsiString& name) {
    if (users_[size_t(user)]->name == name) return;
    users_[size_t(user)]->name = name;
    usersChanged();
}

void EntryData::DeleteUser(int user) {
    if (UserCount() <= 1 || user < 0 || user >= UserCount()) return;
    // Users after it move to other sections, and its own section is emptied
    // by what the file holds of it.
    readAll();
    // Kept until the rows show another user's lists.
    const std::unique_ptr<User> gone = std::move(users_[size_t(user)]);
    users_.erase(users_.begin() + user);
    if (current_ > user || current_ == UserCount()) --current_;
    usersChanged();
}

void EntryData::MoveTo(int left, int top) {
    if (left == position_.Left() && top == position_.Top()) return;
    position_.SetLeft(left);
    position_.SetTop(top);
    Changed(-1);
}

void EntryData::Changed(int row) {
    ++generation_;
    OnChanged(row);
}

AnsiString EntryData::sectionOf(int slot, int row) {
    return slot == 0 ? AnsiString(Rows[row].section) : "User" + AnsiString::number(slot + 1);
}

int EntryData::readLists(TIniGT& store, int slot, Lists& lists, Slot& extents) {
    int missing = 0;
    for (int row = 0; row < RowCount; ++row) {
        const AnsiString section = sectionOf(slot, row);
        const AnsiString countKey = AnsiString(Rows[row].key) + ".Count";
        // The first user's lists are read as they always were; a section
        // of our own lacks none of its counts.
        if (slot > 0) {
            const std::optional<int> n =
                TIniFile::StrToInt(store.ReadString(section, countKey, AnsiString()));
            if (!n || *n < 0) ++missing;
        }
        TStringList& history = lists[size_t(row)];
        store.ReadStrings(section, Rows[row].key, history);
        // Entries past the count, left by a longer list before, are
        // this user's values too. No value holds a line end.
        int extent = history.Count();
        const AnsiString absent = "\n";
        while (extent < TIniGT::MaxListCount &&
               store.ReadString(section,
                                AnsiString(Rows[row].key) + "." + AnsiString::number(extent),
                                absent) != absent)
            ++extent;
        extents.extent[size_t(row)] = extent;
    }
    return missing;
}

QString EntryData::listsProblem(const AnsiString& name, int slot, int missing) {
    if (missing == 0) return {};
    const QString who =
        QStringLiteral("「%1」([User%2])").arg(Isolated(ShownName(name))).arg(slot + 1);
    if (missing == RowCount) return who + QStringLiteral(" のデータがありません");
    return who + QStringLiteral(" の %1 行の履歴を読めません").arg(missing);
}

QString EntryData::usersProblem(const QStringList& problems) {
    if (problems.isEmpty()) return {};
    return QStringLiteral(
               "使う人のデータの一部を読めませんでした。読めたところだけを使います。\n") +
           problems.join(u'\n');
}

QString EntryData::TakeReadProblems() {
    const QString said = usersProblem(readProblems_);
    readProblems_.clear();
    return said;
}

QString EntryData::ReadUsers(TIniGT& store, bool shownFirst) {
    TUpdateGroup group(store); // one look at the file for all the reads
    users_.resize(1);
    users_[0]->unreadSlot = -1;
    unreadSource_.reset();
    readProblems_.clear();
    current_ = 0;
    showRows(); // none of them shows a list that is gone
    QStringList problems;
    const AnsiString countText = store.ReadString(UsersSection, "Count", AnsiString());
    int count = 1;
    if (!countText.isEmpty()) {
        const std::optional<int> stored = TIniFile::StrToInt(countText);
        if (stored && *stored >= 1 && *stored <= MaxUsers) {
            count = *stored;
        } else {
            // The names tell how many there were.
            while (count < MaxUsers &&
                   !store.ReadString(UsersSection, nameKey(count), {}).isEmpty())
                ++count;
            problems << QStringLiteral("[Users] の Count=%1 を読めません (%2 人を読みました)")
                            .arg(Isolated(Cp932::decode(countText)))
                            .arg(count);
        }
    } else if (hasLists(store, 1)) {
        // [Users] lost, the users' own sections still there.
        while (count < MaxUsers && hasLists(store, count))
            ++count;
        problems << QStringLiteral("[Users] がありません (%1 人を読みました)").arg(count);
    }
    for (int u = 0; u < count; ++u) {
        if (u > 0) users_.push_back(newUser({}));
        AnsiString name = store.ReadString(UsersSection, nameKey(u), AnsiString());
        if (name.isEmpty()) {
            name = DefaultName(u);
            if (!countText.isEmpty())
                problems << QStringLiteral("%1 人目の名前 (Name%1) がありません").arg(u + 1);
        }
        users_[size_t(u)]->name = name;
    }
    file_ = {};
    file_.usersStored = !countText.isEmpty() || count > 1;
    const AnsiString currentText = store.ReadString(UsersSection, "Current", AnsiString());
    const std::optional<int> current = TIniFile::StrToInt(currentText);
    const bool currentRead = current && *current >= 1 && *current <= count;
    if (currentRead) current_ = *current - 1;
    for (int u = 0; u < count; ++u) {
        file_.sections.push_back(Slot{users_[size_t(u)]->id, {}});
        // The user shown first; a section that is not there holds nothing
        // to read later, and is said now.
        if (shownFirst && u != current_ && store.SectionExists(sectionOf(u, 0))) {
            if (!unreadSource_) unreadSource_ = store.ReadOnlyCopy();
            users_[size_t(u)]->unreadSlot = u;
            continue;
        }
        const int missing =
            readLists(store, u, users_[size_t(u)]->histories, file_.sections[size_t(u)]);
        if (const QString problem = listsProblem(users_[size_t(u)]->name, u, missing);
            !problem.isEmpty())
            problems << problem;
    }
    if (!currentRead && !countText.isEmpty())
        problems << QStringLiteral("[Users] の Current=%1 を読めません")
                        .arg(Isolated(Cp932::decode(currentText)));
    showRows();
    group.Commit();
    return usersProblem(problems);
}

EntryData::Lists& EntryData::listsOf(int user) const {
    User& u = *users_[size_t(user)];
    if (u.unreadSlot < 0) return u.histories;
    const int slot = u.unreadSlot;
    // Kept as not read until the read went through: a read that throws is
    // tried again from the start at the next look.
    for (TStringList& list : u.histories)
        list.Assign(std::vector<AnsiString>());
    const int missing = readLists(*unreadSource_, slot, u.histories, file_.sections[size_t(slot)]);
    u.unreadSlot = -1;
    if (const QString problem = listsProblem(u.name, slot, missing); !problem.isEmpty()) {
        qCInfo(lcSettings).noquote() << "settings file:" << problem;
        readProblems_ << problem;
    }
    if (std::none_of(users_.begin(), users_.end(),
                     [](const std::unique_ptr<User>& other) { return other->unreadSlot >= 0; }))
        unreadSource_.reset(); // the file's bytes are not held for it any longer
    OnRead(user);
    return u.histories;
}

bool EntryData::ReadNext() {
    for (int u = 0; u < UserCount(); ++u)
        if (users_[size_t(u)]->unreadSlot >= 0) {
            listsOf(u);
            return true;
        }
    return false;
}

void EntryData::readAll() const {
    for (int u = 0; u < UserCount(); ++u)
        listsOf(u);
}

EntryData::FileState EntryData::WriteUsers(TIniGT& store) const {
    // Never a list of the file's written as empty for not being read.
    readAll();
    FileState state = file_;
    // One user, never renamed, in a file without [Users]: the file stays as
    // one user's file always was.
    state.usersStored = state.usersStored || UserCount() > 1 || UserName(0) != DefaultName(0);
    const int sectionCount =
        std::max(int(state.sections.size()), state.usersStored ? UserCount() : 1);
    state.sections.resize(size_t(sectionCount));
    for (int s = 0; s < sectionCount; ++s) {
        Slot& slot = state.sections[size_t(s)];
        const User* user = s < UserCount() ? users_[size_t(s)].get() : nullptr;
        for (int row = 0; row < RowCount; ++row) {
            const TStringList none;
            const TStringList& history = user ? user->histories[size_t(row)] : none;
            const AnsiString section = sectionOf(s, row);
            const AnsiString key(Rows[row].key);
            // A deleted user's lists go whole, counts too.
            if (user)
                store.WriteStrings(section, key, history);
            else
                store.DeleteKey(section, key + ".Count");
            // Entries past the count are values deleted before (or another
            // user's): none stays in the file for someone to find there.
            int& extent = slot.extent[size_t(row)];
            for (int i = history.Count(); i < extent; ++i)
                store.DeleteKey(section, key + "." + AnsiString::number(i));
            extent = history.Count();
        }
        slot.user = user ? user->id : 0;
        if (s == 0 && state.usersStored) {
            store.WriteInteger(UsersSection, "Count", UserCount());
            store.WriteInteger(UsersSection, "Current", current_ + 1);
            for (int u = 0; u < UserCount(); ++u)
                store.WriteString(UsersSection, nameKey(u), nameValue(UserName(u)));
        }
    }
    if (state.usersStored)
        for (int u = UserCount(); u < sectionCount; ++u)
            store.DeleteKey(UsersSection, nameKey(u));
    // Sections of deleted users are empty now: the next save leaves them.
    state.sections.resize(size_t(state.usersStored ? UserCount() : 1));
    return state;
}

EntryData::Contents EntryData::Snapshot() const {
    readAll();
    return SnapshotOfRead();
}

EntryData::Contents EntryData::SnapshotOfRead() const {
    Contents contents;
    contents.current = current_;
    for (const auto& user : users_) {
        contents.names.push_back(user->name);
        auto& lists = contents.lists.emplace_back();
        for (int row = 0; row < RowCount; ++row)
            lists[size_t(row)] = user->histories[size_t(row)].ToVector();
    }
    return contents;
}

void EntryData::Replace(const Contents& contents, const EntryData& file) {
    // What is replaced is known whole first, its extents in the file too.
    readAll();
    const size_t count = std::clamp(contents.names.size(), size_t(1), size_t(MaxUsers));
    while (users_.size() > count)
        users_.pop_back();
    while (users_.size() < count)
        users_.push_back(newUser({}));
    for (size_t u = 0; u < count; ++u) {
        users_[u]->name = contents.names[u];
        for (int row = 0; row < RowCount; ++row)
            users_[u]->histories[size_t(row)].Assign(u < contents.lists.size()
                                                         ? contents.lists[u][size_t(row)]
                                                         : std::vector<AnsiString>());
    }
    current_ = std::clamp(contents.current, 0, int(count) - 1);
    // The file's sections as they are now, each still known as the user's
    // that was last written there: a section another user takes is emptied
    // past its count as always.
    FileState state = file.file_;
    state.usersStored = state.usersStored || file_.usersStored;
    for (size_t s = 0; s < state.sections.size(); ++s) {
        Slot& slot = state.sections[s];
        slot.user = s < file_.sections.size() ? file_.sections[s].user : 0;
        if (s < file_.sections.size())
            for (int row = 0; row < RowCount; ++row)
                slot.extent[size_t(row)] =
                    std::max(slot.extent[size_t(row)], file_.sections[s].extent[size_t(row)]);
    }
    for (size_t s = state.sections.size(); s < file_.sections.size(); ++s)
        state.sections.push_back(file_.sections[s]);
    file_ = std::move(state);
    showRows();
    OnUsersChanged();
}
