#pragma once
#include "Unit1/EntryData.h"
#include "Unit1/SaveSchedule.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class DiskChange;
class TComponent;
class TIniGT;

// What a stored part writes at a save: taken on the window's thread, as the
// part is at the save's moment, and written into the store inside the
// save's update, on the save's own thread.
class PartWrites {
public:
    void WriteString(const AnsiString& section, const AnsiString& key, const AnsiString& value);
    void WriteInteger(const AnsiString& section, const AnsiString& key, int value);
    void WriteTo(TIniGT& store) const;

private:
    struct Write {
        AnsiString section, key, value;
        bool integer = false;
        int number = 0;
    };
    std::vector<Write> writes_;
};

// A part of what the settings file keeps beside the users' rows (the
// options, and whatever comes to be kept next): read at the load, written
// at every save, and saved a moment after it says it changed, as a row is.
class StoredPart {
public:
    virtual ~StoredPart() = default;
    // Inside the load's one look at the file.
    virtual void Read(TIniGT& store) = 0;
    // At the save's moment, on the window's thread. Only what changed since
    // the read is written, so that a file whose user never touched the part
    // stays as it was.
    virtual void Write(PartWrites& store) = 0;

protected:
    // A change of the part: the session saves it.
    void Changed() {
        if (changed_) changed_();
    }

private:
    friend class SettingsSession;
    std::function<void()> changed_;
};

// A part whose reading and writing someone else does: handed in as two
// functions (either may be empty).
class CallbackPart : public StoredPart {
public:
    CallbackPart(std::function<void(TIniGT&)> read, std::function<void(PartWrites&)> write)
        : read_(std::move(read)), write_(std::move(write)) {}
    void Read(TIniGT& store) override {
        if (read_) read_(store);
    }
    void Write(PartWrites& store) override {
        if (write_) write_(store);
    }

private:
    std::function<void(TIniGT&)> read_;
    std::function<void(PartWrites&)> write_;
};

// The paste and clipboard choices, [Options] of the settings file.
class PasteOptions : public StoredPart {
public:
    bool PasteOnClick() const { return pasteOnClick_; }
    bool TabAfterPaste() const { return tabAfterPaste_; }
    // Copies are marked as secrets for clipboard managers, and a paste gives
    // the clipboard back what it held before.
    bool KeepOffClipboard() const { return keepOffClipboard_; }
    void SetPasteOnClick(bool on) { set(pasteOnClick_, on); }
    void SetTabAfterPaste(bool on) { set(tabAfterPaste_, on); }
    void SetKeepOffClipboard(bool on) { set(keepOffClipboard_, on); }

    void Read(TIniGT& store) override;
    void Write(PartWrites& store) override;

private:
    void set(bool& option, bool on);

    bool pasteOnClick_ = false;
    bool tabAfterPaste_ = false;
    bool keepOffClipboard_ = true; // personal data is not left on the clipboard
    bool pasteOnClickRead_ = false;
    bool tabAfterPasteRead_ = false;
    bool keepOffClipboardRead_ = true;
};

// The browser extension's fill, BrowserFill in [Options]: on unless turned
// off.
class BrowserOptions : public StoredPart {
public:
    bool Fill() const { return fill_; }
    void SetFill(bool on);

    void Read(TIniGT& store) override;
    void Write(PartWrites& store) override;

private:
    bool fill_ = true;
    bool fillRead_ = true;
};

// What is kept in the settings file, and its keeping: the store, the users'
// data, the stored parts; the load, the all-or-nothing save, the save a
// moment after a change, the watch on the file for another program's
// changes, and what a failed background save says. The window only shows
// what the session holds and hands it the user's answers.
//
// The save a moment after a change runs on a thread of its own, so that a
// large file never holds up a key: it takes a copy of the data as it is at
// that moment (the lists shared until the window changes one) and what the
// parts write, and while it runs the store, the file and what was last
// noted of it are its own; the window's thread touches none of them until
// it is through (Store waits for it). Its result, another program's changes
// taken into the data too, comes back to the window's thread. Only one save
// runs at a time: one that falls due meanwhile follows it, with the data as
// it is then.
class SettingsSession {
public:
    SettingsSession();
    ~SettingsSession();
    SettingsSession(const SettingsSession&) = delete;
    SettingsSession& operator=(const SettingsSession&) = delete;

    // The store, a component of `owner` (its place among the window's
    // components is part of the start-up order); made once.
    TIniGT& CreateStore(TComponent* owner);
    // The store for the window's thread: a save in flight is waited for.
    TIniGT& Store();
    // Whether the settings file is Unicode, as it was last read or written
    // (without a look at the disk, nor a wait for a save).
    bool Unicode() const { return unicode_; }

    EntryData& Data() { return data_; }
    const EntryData& Data() const { return data_; }
    PasteOptions& Options() { return options_; }
    BrowserOptions& Browser() { return browser_; }
    // A further stored part: read by the load, or at once when the load has
    // been; written by every save. The session does not own it.
    void Add(StoredPart& part);

    // A change is saved at most this long after it, by the same
    // all-or-nothing save as the close, however many changes follow.
    static constexpr int SaveDelayMsecs = 2000;
    void SetSaveDelay(int msecs) { schedule_.SetDelay(msecs); }
    int SaveDelay() const { return schedule_.Delay(); }
    void SetSaveClock(std::shared_ptr<SaveClock> clock) { schedule_.SetClock(std::move(clock)); }
    // The users not shown are read this long after the load (the window has
    // shown by then), one at each turn of the event loop, unless something
    // needed them before: done before the user can type much, so that no
    // save or switch waits for them.
    static constexpr int ReadRestAfterMsecs = 500;

    // The position, the users and the stored parts, when the file is
    // there (something else in its place is said as an unreadable file
    // is). True when the file was read; `warnings` gets what is to be said
    // once, in order.
    bool Load(QStringList* warnings);
    // From the load on: `changed` runs when another program changed the
    // file while nothing is unsaved and the session is not ending.
    void Watch(std::function<void()> changed);
    // With nothing unsaved: the data becomes what the file now holds.
    bool Reload();

    // The one all-or-nothing save: it throws when it fails, and the file is
    // then as it was, the data in memory, and the next save tries the whole
    // of it again. Where another program changed a list that Pirum changed
    // too, AskKeepMine is asked, unless the session is ending.
    // A background save in flight is waited for first.
    void Save();
    std::function<bool(const QStringList& both)> AskKeepMine;
    // Whether everything changed so far is on disk.
    bool Saved() const { return savedGeneration_ == data_.Generation(); }
    // Waits for the background save in flight, if any, and takes its
    // result (a failure said as a background save's is).
    void WaitForSave();
    // For tests: `saving` runs on the save's thread as a background save
    // begins, before it looks at the file; `waiting` on the window's thread
    // when something begins to wait for one.
    void SetSaveHooks(std::function<void()> saving, std::function<void()> waiting) {
        savingHook_ = std::move(saving);
        waitingHook_ = std::move(waiting);
    }

    // The program ends with no one to answer: nothing more is asked, and no
    // background save runs.
    void SetEnding() { ending_ = true; }
    bool Ending() const { return ending_; }

    // A background save failed: said once (`row` is the row last changed,
    // or -1), until a save goes through again; the close asks as always.
    std::function<void(int row, const QString& reason)> OnSaveFailed;

private:
    struct Job;
    void scheduledSave();
    std::unique_ptr<Job> takeJob();
    static void run(Job& job, TIniGT& store, DiskChange* diskChange);
    void startSave(std::optional<bool> keepMine = std::nullopt);
    // What came of a save, on the window's thread.
    void apply(Job& job);
    // A background save's, with its thread through: `followUp` asks what
    // the save could not, and starts the save that fell due while it ran.
    void finish(std::unique_ptr<Job> job, bool followUp);
    void collect(); // the save's thread said it is through
    void reportFailure(const std::exception_ptr& error, int row);

    TIniGT* store_ = nullptr;
    EntryData data_;
    PasteOptions options_;
    BrowserOptions browser_;
    std::vector<StoredPart*> parts_;
    std::unique_ptr<DiskChange> diskChange_;
    SaveSchedule schedule_{[this] { scheduledSave(); }};
    QTimer readRest_;
    std::uint64_t savedGeneration_ = 0;
    int lastChangedRow_ = -1;
    bool failureShown_ = false;
    bool ending_ = false;
    bool unicode_ = false;
    // The background save: its job is the save thread's until `through_`.
    std::unique_ptr<Job> inFlight_;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable throughChanged_;
    bool through_ = false;
    bool due_ = false;    // a save fell due while one ran
    bool asking_ = false; // a box asks which changes to keep
    std::function<void()> savingHook_, waitingHook_;
    QObject context_; // what comes back from the save's thread runs here
};
