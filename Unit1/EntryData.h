#pragma once
#include "Base/Text.h"
#include "Platform/Vcl/TControl.h"
#include "Platform/Vcl/TStrings.h"
#include "Unit1/Listeners.h"
#include "Unit1/RowModel.h"
#include "Unit1/RowTable.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TIniGT;

// The data of record: the fourteen rows' histories of each user and the
// window's position. The window shows and edits it; every save reads it and
// the settings session's other stored parts (SettingsSession), never a
// widget: a save then works the same while no window can be reached (a
// signal, the display gone) and the data can be checked without one.
//
// Users: the first one's histories are the settings file's own sections
// ([Name], [Address], ...); each further user's fourteen lists are in a
// section of its own, [User2], [User3], ..., under the same keys; [Users]
// holds Count, Current and Name1, Name2, ... A file without [Users] is one
// user, and one user who was never renamed writes nothing more.
class EntryData {
public:
    EntryData();
    EntryData& operator=(const EntryData&) = delete;

    // The rows of the current user: what each shows, and its register, pick
    // and delete. A change of a list the rows show goes through here, not
    // History(), so that the rows and their listeners hear of it.
    RowModel& Row(int row) { return rows_[size_t(row)]; }
    const RowModel& Row(int row) const { return rows_[size_t(row)]; }

    // The data as it is now, for a save on another thread while this one goes
    // on changing: the lists are shared until either side changes one, and
    // no listener comes along.
    EntryData Copy() const { return EntryData(*this); }

    // The current user's history of a row: what the rows show and edit.
    // A user whose lists are not read yet (ReadUsers) is read here first.
    TStringList& History(int row) { return History(current_, row); }
    const TStringList& History(int row) const { return History(current_, row); }
    TStringList& History(int user, int row) { return listsOf(user)[size_t(row)]; }
    const TStringList& History(int user, int row) const { return listsOf(user)[size_t(row)]; }

    // ---- Users ----
    static constexpr int MaxUsers = 20;
    // A user's name: at most this many characters, Windows-932 bytes.
    static constexpr int MaxNameLength = 20;
    int UserCount() const { return int(users_.size()); }
    int CurrentUser() const { return current_; }
    const AnsiString& UserName(int user) const { return users_[size_t(user)]->name; }
    // The name of the first user until it is given one, and of a user whose
    // name the file lost.
    static AnsiString DefaultName(int user);
    // A name as the menu and the boxes show it: one longer than a name may
    // be (a file edited by hand) cut, with "…", so that what shows it fits
    // the screen.
    static QString ShownName(const AnsiString& name);
    // Why `name` cannot be the name of a user (all but `except`): empty when
    // it can. Names that look the same (width and letter case aside) are
    // one. The name as stored goes to `bytes`.
    QString NameProblem(const QString& name, int except, AnsiString* bytes) const;
    // Each of these is a change; OnUsersChanged's listeners hear of it after the data
    // has changed and the rows show the current user's lists, each its entry 0.
    void SwitchTo(int user);
    // A new last user, empty or with the current user's current values
    // (each row's entry 0, no older ones); it becomes the current one.
    void AddUser(const AnsiString& name, bool copyCurrent);
    void RenameUser(int user, const AnsiString& name);
    // The last user is never deleted.
    void DeleteUser(int user);
    Listeners<> OnUsersChanged;

    // The window's position as last settled, in screen coordinates.
    class Position : public TControl {
    public:
        int Left() const override { return left_; }
        int Top() const override { return top_; }
        void SetLeft(int left) override { left_ = left; }
        void SetTop(int top) override { top_ = top; }

    private:
        int left_ = 0;
        int top_ = 0;
    };
    Position& WindowPosition() { return position_; }
    const Position& WindowPosition() const { return position_; }
    // A move of the window; a change only when the place differs.
    void MoveTo(int left, int top);

    // Every change of the data counts; `row` is the row changed, or -1 for
    // the position or the users. Each listener of OnChanged hears of each.
    void Changed(int row);
    Listeners<int> OnChanged;
    // The count of changes so far: a save notes the count it wrote, and what
    // came after it is still unsaved.
    std::uint64_t Generation() const { return generation_; }

    // ---- The settings file ----
    // What the users' sections of the file hold: whose lists each section
    // has, and how many entries each list has there at most. Every save
    // takes the entries past a list's count out of the file, so that no
    // deleted value, nor a deleted user's, stays behind.
    struct Slot {
        std::uint64_t user = 0;
        std::array<int, RowCount> extent{};
    };
    struct FileState {
        std::vector<Slot> sections; // [Name] ... for the first user, then [User2], ...
        bool usersStored = false;   // the file has [Users]
    };
    // Reads the users' names and choice and their histories; gives what
    // could not be read of the users' sections, or empty. With `shownFirst`
    // only the user shown (and any whose section is not there) is read now:
    // the others' lists are read on demand, as the file was at this read,
    // whatever happens to the file since, before anything looks at them
    // (History, a switch, a delete, a snapshot, a save, ReadNext); what
    // cannot be read of them then goes to the log and TakeReadProblems.
    QString ReadUsers(TIniGT& store, bool shownFirst = false);
    // Whether every user's lists are read.
    bool AllRead() const { return !unreadSource_; }
    // Reads the next user not read yet; false when there was none.
    bool ReadNext();
    // What could not be read of the users read after the load since the
    // last call, in ReadUsers's words, or empty: said when one is chosen.
    QString TakeReadProblems();
    // A user's lists were just read on demand: `user` is where it is now.
    Listeners<int> OnRead;
    // Writes them inside the caller's update; what the file then holds
    // counts once the caller's save went through (Stored).
    FileState WriteUsers(TIniGT& store) const;
    void Stored(FileState state) { file_ = std::move(state); }

    // What the data says in the file's terms: each user's name and lists in
    // the order of their sections, and who is shown.
    struct Contents {
        std::vector<AnsiString> names;
        int current = 0;
        std::vector<std::array<std::vector<AnsiString>, RowCount>> lists;
        bool operator==(const Contents&) const = default;
    };
    Contents Snapshot() const;
    // The same without reading anyone: the lists of a user not read yet are
    // left empty (they are what the file held; OnRead says when they come).
    Contents SnapshotOfRead() const;
    // Takes `contents` as the data; `file` was just read from the settings
    // file and tells what its sections hold now. A user keeps the section it
    // was written to. No change is counted: what the file holds is not
    // unsaved. OnUsersChanged hears of it.
    void Replace(const Contents& contents, const EntryData& file);

private:
    using Lists = std::array<TStringList, RowCount>;
    // Copy(): the lists, the users and the file's state; the rows show the
    // copy's own lists and tell nobody. Everyone is read first, here, so
    // that the copy never reads the file on another thread.
    EntryData(const EntryData& other);

    struct User {
        AnsiString name;
        // Only through listsOf, which reads them first when they are not yet.
        Lists histories;
        std::uint64_t id = 0; // the same user, wherever the list puts it
        // The section slot its lists are still to be read from (-1: read).
        // A user not read keeps its place in the list until it is.
        int unreadSlot = -1;
    };
    static AnsiString sectionOf(int slot, int row);
    // Reads the lists of section slot `slot` into `lists`, with their extents
    // in the file; gives how many rows' counts could not be read.
    static int readLists(TIniGT& store, int slot, Lists& lists, Slot& extents);
    Lists& listsOf(int user) const;
    // What a user's lists lacked, with `missing` rows' counts unreadable.
    static QString listsProblem(const AnsiString& name, int slot, int missing);
    static QString usersProblem(const QStringList& problems);
    void readAll() const;
    // Whether the file holds any list of the section slot.
    static bool hasLists(TIniGT& store, int slot);
    std::unique_ptr<User> newUser(const AnsiString& name);
    void usersChanged();
    // The rows show the current user's lists.
    void showRows();

    std::vector<std::unique_ptr<User>> users_;
    int current_ = 0;
    std::uint64_t nextId_ = 1;
    // The extents of slots not read yet are filled in when they are read.
    mutable FileState file_;
    // The file as the load read it, for the users not read yet.
    mutable std::shared_ptr<TIniGT> unreadSource_;
    mutable QStringList readProblems_;
    Position position_;
    std::uint64_t generation_ = 0;
    std::array<RowModel, RowCount> rows_;
};
