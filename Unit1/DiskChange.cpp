/*
 * Notices that another program rewrote the settings file and merges its changes with ours, item by
 * item. The watcher and a timer lead to check, which calls back when the file's stamp differs from
 * the noted one. From there Reload takes the file as it is, while a save calls TakeOutsideChanges
 * for a three-way merge. Both compare with base_ and stamp_, the contents and stamp last agreed
 * on, so Noted has to follow each read or save done elsewhere.
 */
#include "Unit1/DiskChange.h"

#include "IniGT/TIniGT.h"
#include "Platform/Profile/TUpdateGroup.h"
#include "Platform/System/Folders.h"
#include "Platform/System/Log.h"
#include "Platform/Vcl/ChoiceBox.h"
#include "Platform/Vcl/TApplication.h"
#include "Unit1/Utf8.h"

#include <QFile>
#include <QFileInfo>

namespace {
// How long the file must rest before it is read, and how often it is looked
// at without a word from the watch.
constexpr int SettleMsecs = 300;
constexpr int PollMsecs = 2000;

using List = std::vector<AnsiString>;

// Where a value changed since the base. Same means that ours and the file's agree, even when both
// moved away from the base in the same way.
enum class Side { Same, Mine, File, Both };

// The order of the tests matters: agreement comes first, so base 1, mine 2, file 2 is Same and no
// conflict. Base 1, mine 1, file 2 is File; base 1, mine 2, file 3 is Both.
template <class T> Side sideOf(const T& base, const T& mine, const T& file) {
    if (mine == file) return Side::Same;
    if (file == base) return Side::Mine;
    if (mine == base) return Side::File;
    return Side::Both;
}

// A user that one side lacks counts as having empty lists, so contents with different numbers of
// users can be compared index by index.
const List& listOf(const DiskChange::Contents& c, size_t user, int row) {
    static const List none;
    return user < c.lists.size() ? c.lists[user][size_t(row)] : none;
}

size_t userCount(const DiskChange::Contents& a, const DiskChange::Contents& b,
                 const DiskChange::Contents& c) {
    return std::max({a.lists.size(), b.lists.size(), c.lists.size()});
}
} // namespace

DiskChange::DiskChange(TIniGT& store, EntryData& data) : store_(store), data_(data) {
    settle_.setSingleShot(true);
    settle_.setInterval(SettleMsecs);
    connect(&settle_, &QTimer::timeout, this, [this] { check(); });
    poll_.setInterval(PollMsecs);
    connect(&poll_, &QTimer::timeout, this, [this] { check(); });
    // Each event starts the single-shot timer over, so check runs once the file has been quiet for
    // SettleMsecs.
    auto soon = [this] { settle_.start(); };
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, soon);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, soon);
    // A user read only now is what the file held at the last read.
    data_.OnRead.Add([this](int user) {
        // Without this the base would stay empty for a user read late, and a list that only the
        // file changed later would look changed by both.
        if (size_t(user) >= base_.lists.size()) return;
        for (int row = 0; row < RowCount; ++row)
            base_.lists[size_t(user)][size_t(row)] = data_.History(user, row).ToVector();
    });
}

void DiskChange::Watch(std::function<void()> changed) {
    changed_ = std::move(changed);
    const QString path = QFile::decodeName(store_.FullPath());
    const QString folder = QFileInfo(path).absolutePath();
    // The folder is watched too, so that a file created or renamed into place is noticed while the
    // file's own watch is gone.
    if (QFileInfo::exists(folder)) watcher_.addPath(folder);
    if (QFileInfo::exists(path)) watcher_.addPath(path);
    poll_.start();
}

// Lists not read yet are empty in this snapshot; reading them here would undo the point of putting
// them off.
void DiskChange::Noted(const EntryData& data) {
    // Users not read yet come in as they are read (OnRead).
    base_ = data.SnapshotOfRead();
    stamp_ = FileAccess::StampOf(store_.FullPath());
}

bool DiskChange::FileChanged() const {
    return FileAccess::StampOf(store_.FullPath()) != stamp_;
}

void DiskChange::check() {
    // A file renamed over ours is another file: watched anew.
    const QString path = QFile::decodeName(store_.FullPath());
    if (!watcher_.files().contains(path) && QFileInfo::exists(path)) watcher_.addPath(path);
    // The stamp is left alone here, so the callback comes again at each poll until Reload or Noted
    // takes the new one.
    if (!paused_ && changed_ && FileChanged()) changed_();
}

bool DiskChange::readFile(EntryData& into) {
    // A file that is gone or cannot be read holds nothing to take: the data
    // stays, and the next save writes it.
    if (!Folders::IsFile(store_.FullPath()) || !store_.ReadProblem().isEmpty()) return false;
    // A problem with part of the users is only logged: what could be read is still used.
    const QString problem = into.ReadUsers(store_);
    if (!problem.isEmpty())
        qCInfo(lcSettings).noquote() << "settings file changed on disk:" << problem;
    // Asked again, since the file may have gone or failed while it was being read.
    return Folders::IsFile(store_.FullPath()) && store_.ReadProblem().isEmpty();
}

bool DiskChange::Reload() {
    // The stamp first: a change while reading is seen again later.
    const FileAccess::Stamp stamp = FileAccess::StampOf(store_.FullPath());
    EntryData file;
    if (!readFile(file)) return false;
    qCInfo(lcSettings) << "settings file changed on disk: read again";
    data_.Replace(file.Snapshot(), file);
    // Taken from the data after Replace, not from the file's copy, so that the base is exactly
    // what we now hold.
    base_ = data_.Snapshot();
    stamp_ = stamp;
    return true;
}

// Neither base_ nor stamp_ moves here: the merged data still has to be written, and Noted after
// the save records both.
bool DiskChange::TakeOutsideChanges(EntryData& data,
                                    const std::function<bool(const QStringList&)>& keepMine) {
    if (!FileChanged()) return false;
    TUpdateGroup group(store_);
    EntryData file;
    if (!readFile(file)) {
        group.Commit();
        return false;
    }
    const Contents now = file.Snapshot();
    const Contents mine = data.Snapshot();
    const QStringList both = Conflicts(base_, mine, now);
    // The question is put only when there is a conflict and someone to ask; otherwise ours wins.
    const bool mineWins = both.isEmpty() || !keepMine || keepMine(both);
    const Contents merged = Merged(base_, mine, now, mineWins);
    qCInfo(lcSettings).noquote() << "settings file changed on disk: its changes taken"
                                 << (both.isEmpty() ? QString()
                                                    : QStringLiteral("(%1 kept of %2)")
                                                          .arg(mineWins ? "ours" : "the file's",
                                                               both.join(u',')));
    data.Replace(merged, file);
    // Lines of the file's that a shorter list of ours replaces go: none
    // stays past the count as if it were still in the list.
    for (size_t u = 0; u < merged.lists.size() && u < now.lists.size(); ++u)
        for (int row = 0; row < RowCount; ++row) {
            // Example: the base had 3 entries, the file now has 5 and ours, kept, has 2. Keys .2,
            // .3 and .4 are deleted.
            const List& theirs = listOf(now, u, row);
            const List& kept = listOf(merged, u, row);
            if (theirs == listOf(base_, u, row) || kept.size() >= theirs.size()) continue;
            // Must name the same section as EntryData::sectionOf: index 0 uses the row's own
            // section, index 1 is User2.
            const AnsiString section =
                u == 0 ? AnsiString(Rows[row].section) : "User" + AnsiString::number(int(u) + 1);
            for (size_t i = kept.size(); i < theirs.size(); ++i)
                store_.DeleteKey(section,
                                 AnsiString(Rows[row].key) + "." + AnsiString::number(int(i)));
        }
    group.Commit();
    return true;
}

DiskChange::Contents DiskChange::Merged(const Contents& base, const Contents& mine,
                                        const Contents& file, bool keepMine) {
    // Same and Mine both give ours, which for Same equals the file's.
    auto pick = [keepMine](Side side) {
        return side == Side::File || (side == Side::Both && !keepMine);
    };
    Contents merged;
    const Side names = sideOf(base.names, mine.names, file.names);
    const bool fileNames = pick(names);
    merged.names = fileNames ? file.names : mine.names;
    // Who is shown goes with the names when both changed them.
    const Side current =
        names == Side::Both ? Side::Both : sideOf(base.current, mine.current, file.current);
    merged.current = pick(current) ? file.current : mine.current;
    const size_t users = std::max(merged.names.size(), size_t(1));
    // The index may come from the side whose names lost: 2 with only two names left becomes 1.
    merged.current = std::clamp(merged.current, 0, int(users) - 1);
    merged.lists.resize(users);
    for (size_t u = 0; u < users; ++u) {
        // A user that both sides added are two people: the names' side
        // keeps its own whole.
        if (u >= base.lists.size() && u < mine.lists.size() && u < file.lists.size()) {
            // With one user in the base and a second added on each side, index 1 is taken whole;
            // merging row by row would mix two people's values.
            merged.lists[u] = fileNames ? file.lists[u] : mine.lists[u];
            continue;
        }
        for (int row = 0; row < RowCount; ++row) {
            const List& b = listOf(base, u, row);
            const List& m = listOf(mine, u, row);
            const List& f = listOf(file, u, row);
            merged.lists[u][size_t(row)] = pick(sideOf(b, m, f)) ? f : m;
        }
    }
    return merged;
}

// Skips the same users as Merged, so the question names what the answer decides. Who is shown is
// not listed: if that alone differs on both sides, nothing is asked and ours stays.
QStringList DiskChange::Conflicts(const Contents& base, const Contents& mine,
                                  const Contents& file) {
    QStringList both;
    if (sideOf(base.names, mine.names, file.names) == Side::Both) both << QStringLiteral("使う人");
    const size_t users = userCount(base, mine, file);
    for (size_t u = 0; u < users; ++u) {
        // Users that both added go with the names.
        if (u >= base.lists.size() && u < mine.lists.size() && u < file.lists.size()) continue;
        for (int row = 0; row < RowCount; ++row) {
            if (sideOf(listOf(base, u, row), listOf(mine, u, row), listOf(file, u, row)) !=
                Side::Both)
                continue;
            QString what = utf8(Rows[row].caption);
            const auto& names = u < mine.names.size() ? mine.names : file.names;
            // The user's name is added only when either side has several users; ours is preferred,
            // and the file's serves for an index we lack.
            if (std::max(mine.names.size(), file.names.size()) > 1 && u < names.size())
                what += QStringLiteral("（%1）").arg(Cp932::decode(names[u]));
            both << what;
        }
    }
    return both;
}

bool DiskChange::AskKeepMine(QWidget* owner, const AnsiString& path, const QStringList& both) {
    const QString text =
        QStringLiteral(
            "設定ファイル %1 は、ほかのプログラムでも書き換えられました。\n"
            "両方で変わった項目: %2\n\nどちらを残しますか？ もう一方の変更は失われます。")
            .arg(QFile::decodeName(path), both.join(QStringLiteral("、")));
    // Index 0 is the first button, ours; any other result counts as keeping the file's.
    return AskChoice(owner, QMessageBox::Question, Application->BoxCaption(), text,
                     {QStringLiteral("こちらの変更を残す(&M)"),
                      QStringLiteral("ファイルの内容を残す(&F)")},
                     0) == 0;
}
