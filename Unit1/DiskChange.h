#pragma once
#include "Platform/System/FileAccess.h"
#include "Unit1/EntryData.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

class QWidget;
class TIniGT;

// Another program may rewrite the settings file while Pirum runs (an editor,
// a copy from a backup). What the file held of the users and their lists at
// the last read or save is kept, so that a save takes what the other program
// changed since and writes only Pirum's own changes over it, and an idle
// window can show the file as it is now.
class DiskChange : public QObject {
public:
    using Contents = EntryData::Contents;

    DiskChange(TIniGT& store, EntryData& data);

    // From now on `changed` runs a moment after the file differs from the
    // one last read or written: watched, and looked at every few seconds,
    // since a watch is lost when an editor renames its copy over the file.
    void Watch(std::function<void()> changed);
    // The file and `data` now say the same (after a read or a save).
    void Noted(const EntryData& data);
    // The file is no longer the one last read or written.
    bool FileChanged() const;
    // With nothing unsaved: the data becomes what the file now holds. False,
    // and the data stays, when there is no file or it cannot be read.
    bool Reload();
    // Inside the save's update, before `data` (what the save writes) is
    // written: what another program changed in the file since is taken into
    // it; true when there was any. Where both changed the same list,
    // `keepMine` is asked once with what both changed (true keeps Pirum's);
    // without it Pirum's are kept. A list of Pirum's that is kept over a
    // longer one of the file's leaves no line of the file's past its count.
    // A save on its own thread calls this and Noted there: the store and
    // what was last noted are the save's while it runs (SetPaused).
    bool TakeOutsideChanges(EntryData& data,
                            const std::function<bool(const QStringList&)>& keepMine);
    // While a save on another thread owns the file, nothing of it is looked
    // at: the watch looks again at its next turn.
    void SetPaused(bool paused) { paused_ = paused; }

    // The merge, item by item (the users' names, who is shown, each list):
    // one that only the file changed is the file's, one that only Pirum
    // changed is Pirum's; where both changed it differently, `keepMine`
    // decides.
    static Contents Merged(const Contents& base, const Contents& mine, const Contents& file,
                           bool keepMine);
    // What both changed differently, in the user's words: "使う人" for the
    // names, a row's caption for a list (with the user's name when there
    // are several).
    static QStringList Conflicts(const Contents& base, const Contents& mine, const Contents& file);
    // The box that asks which to keep: true for Pirum's.
    static bool AskKeepMine(QWidget* owner, const AnsiString& path, const QStringList& both);

private:
    // What the file holds now, read afresh; false when it cannot be read.
    bool readFile(EntryData& into);
    void check();

    TIniGT& store_;
    EntryData& data_;
    Contents base_;
    FileAccess::Stamp stamp_;
    QFileSystemWatcher watcher_;
    QTimer settle_; // a burst of writes is one change
    QTimer poll_;
    std::function<void()> changed_;
    bool paused_ = false;
};
