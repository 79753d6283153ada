#include "Unit1/SettingsSession.h"

#include "Base/Exception.h"
#include "IniGT/TIniGT.h"
#include "Platform/Profile/TUpdateGroup.h"
#include "Platform/System/DesktopSession.h"
#include "Platform/System/Folders.h"
#include "Platform/System/Log.h"
#include "Unit1/DiskChange.h"

#include <QTimer>

namespace {
// Another program changed a list that Pirum changed too, seen by a save on
// its own thread: it writes nothing, and the window's thread asks.
struct KeepWhich {
    QStringList both;
};
} // namespace

void PartWrites::WriteString(const AnsiString& section, const AnsiString& key,
                             const AnsiString& value) {
    writes_.push_back({section, key, value, false, 0});
}

void PartWrites::WriteInteger(const AnsiString& section, const AnsiString& key, int value) {
    writes_.push_back({section, key, {}, true, value});
}

void PartWrites::WriteTo(TIniGT& store) const {
    for (const Write& w : writes_) {
        if (w.integer)
            store.WriteInteger(w.section, w.key, w.number);
        else
            store.WriteString(w.section, w.key, w.value);
    }
}

// A save: what it writes, taken at its moment, and what came of it.
struct SettingsSession::Job {
    explicit Job(const EntryData& now) : data(now.Copy()), sent(now.Copy()) {}
    EntryData data; // written; another program's changes are taken into it
    EntryData sent; // as it was at the save's moment
    std::uint64_t generation = 0;
    int row = -1;          // the row last changed before it
    bool position = false; // the window's place is known, and written
    PartWrites parts;
    std::function<bool(const QStringList&)> keepMine;

    bool merged = false; // another program's changes are in `data`
    EntryData::FileState written;
    bool unicode = false;
    std::exception_ptr error;
    QStringList ask; // both changed these: nothing was written
};

void PasteOptions::set(bool& option, bool on) {
    if (option == on) return;
    option = on;
    Changed();
}

void PasteOptions::Read(TIniGT& store) {
    pasteOnClickRead_ = pasteOnClick_ = store.ReadInteger("Options", "PasteOnClick", 0) != 0;
    tabAfterPasteRead_ = tabAfterPaste_ = store.ReadInteger("Options", "TabAfterPaste", 0) != 0;
    // On unless turned off.
    keepOffClipboardRead_ = keepOffClipboard_ =
        store.ReadInteger("Options", "KeepOffClipboard", 1) != 0;
}

void PasteOptions::Write(PartWrites& store) {
    if (pasteOnClick_ != pasteOnClickRead_)
        store.WriteInteger("Options", "PasteOnClick", pasteOnClick_ ? 1 : 0);
    if (tabAfterPaste_ != tabAfterPasteRead_)
        store.WriteInteger("Options", "TabAfterPaste", tabAfterPaste_ ? 1 : 0);
    if (keepOffClipboard_ != keepOffClipboardRead_)
        store.WriteInteger("Options", "KeepOffClipboard", keepOffClipboard_ ? 1 : 0);
}

void BrowserOptions::SetFill(bool on) {
    if (fill_ == on) return;
    fill_ = on;
    Changed();
}

void BrowserOptions::Read(TIniGT& store) {
    fillRead_ = fill_ = store.ReadInteger("Options", "BrowserFill", 1) != 0;
}

void BrowserOptions::Write(PartWrites& store) {
    if (fill_ != fillRead_) store.WriteInteger("Options", "BrowserFill", fill_ ? 1 : 0);
}

SettingsSession::SettingsSession() {
    schedule_.SetDelay(SaveDelayMsecs);
    data_.OnChanged.Add([this](int row) {
        lastChangedRow_ = row;
        schedule_.Changed(); // a burst of changes is one save
    });
    Add(options_);
    Add(browser_);
    readRest_.setSingleShot(true);
    QObject::connect(&readRest_, &QTimer::timeout, [this] {
        if (data_.ReadNext()) readRest_.start(0);
    });
}

SettingsSession::~SettingsSession() {
    // The store goes before the session: whoever owns it waits first
    // (WaitForSave); here the thread only ends.
    if (worker_.joinable()) worker_.join();
}

TIniGT& SettingsSession::CreateStore(TComponent* owner) {
    store_ = new TIniGT(owner);
    store_->SetName(QStringLiteral("IniGT1"));
    store_->SetDefaultDir(ddApplication);
    store_->SetFence(fnNone);
    return *store_;
}

void SettingsSession::Add(StoredPart& part) {
    part.changed_ = [this] { data_.Changed(-1); };
    parts_.push_back(&part);
    // Added after the load, by whoever keeps something new: read now, from
    // the file as the load read it.
    if (diskChange_ && Folders::IsFile(store_->FullPath())) part.Read(Store());
}

bool SettingsSession::Load(QStringList* warnings) {
    const bool there = Folders::IsFile(store_->FullPath());
    QString usersProblem;
    if (there) {
        TUpdateGroup group(*store_); // one look at the file for all the reads
        store_->ReadPosition("Form", "Position", data_.WindowPosition());
        // The others' lists are read when something needs them.
        usersProblem = data_.ReadUsers(*store_, true);
        for (StoredPart* part : parts_)
            part->Read(*store_);
        group.Commit();
    }
    diskChange_ = std::make_unique<DiskChange>(*store_, data_);
    diskChange_->Noted(data_);
    unicode_ = store_->Unicode();
    // After the window shows, a user at a time, so that what is typed
    // meanwhile still echoes.
    if (!data_.AllRead()) readRest_.start(ReadRestAfterMsecs);
    // The rows start empty and the file is kept as it is.
    const QString problem = store_->ReadProblem();
    if (!problem.isEmpty() && warnings)
        *warnings << problem + QStringLiteral(
                                   "\n履歴は空のまま始まります。このファイルは、確かめずに上書き"
                                   "しません。");
    // The next save writes the users' sections whole.
    if (!usersProblem.isEmpty() && warnings) *warnings << usersProblem;
    return there;
}

TIniGT& SettingsSession::Store() {
    WaitForSave();
    return *store_;
}

void SettingsSession::Watch(std::function<void()> changed) {
    // Another program's change shows at once while nothing is unsaved;
    // else the next save keeps it.
    diskChange_->Watch([this, changed = std::move(changed)] {
        if (!ending_ && Saved() && !inFlight_) changed();
    });
}

bool SettingsSession::Reload() {
    // While a save runs the file is its own, and what it writes it notes.
    if (!diskChange_ || inFlight_ || !diskChange_->Reload()) return false;
    unicode_ = store_->Unicode();
    return true;
}

std::unique_ptr<SettingsSession::Job> SettingsSession::takeJob() {
    auto job = std::make_unique<Job>(data_);
    job->generation = data_.Generation();
    job->row = lastChangedRow_;
    // Where the position cannot be known, the stored one stays.
    job->position = DesktopSession::KnowsWindowPosition();
    for (StoredPart* part : parts_)
        part->Write(job->parts);
    return job;
}

void SettingsSession::run(Job& job, TIniGT& store, DiskChange* diskChange) {
    try {
        TUpdateGroup group(store);
        if (diskChange) job.merged = diskChange->TakeOutsideChanges(job.data, job.keepMine);
        if (job.position) store.WritePosition("Form", "Position", job.data.WindowPosition());
        job.written = job.data.WriteUsers(store);
        job.parts.WriteTo(store);
        group.Commit();
        job.data.Stored(job.written);
        if (diskChange) diskChange->Noted(job.data);
        job.unicode = store.Unicode();
    } catch (const KeepWhich& asked) {
        job.ask = asked.both;
    } catch (...) {
        job.error = std::current_exception();
    }
}

void SettingsSession::Save() {
    WaitForSave();
    std::unique_ptr<Job> job = takeJob();
    if (!ending_) job->keepMine = AskKeepMine;
    schedule_.Done();
    run(*job, *store_, diskChange_.get());
    apply(*job);
    if (job->error) std::rethrow_exception(job->error);
}

void SettingsSession::apply(Job& job) {
    if (diskChange_) diskChange_->SetPaused(false);
    // Another program's changes, taken by the save; what the window changed
    // while it ran stays over them.
    if (job.merged)
        data_.Replace(
            DiskChange::Merged(job.sent.Snapshot(), data_.Snapshot(), job.data.Snapshot(), true),
            job.data);
    if (job.error || !job.ask.isEmpty()) return;
    if (!job.merged) data_.Stored(job.written);
    unicode_ = job.unicode;
    savedGeneration_ = job.generation;
    failureShown_ = false;
}

void SettingsSession::scheduledSave() {
    collect();
    if (ending_ || Saved()) {
        due_ = false;
        return;
    }
    // One save at a time: this one follows the one that runs.
    if (inFlight_ || asking_) {
        due_ = true;
        return;
    }
    startSave();
}

void SettingsSession::startSave(std::optional<bool> keepMine) {
    std::unique_ptr<Job> job = takeJob();
    // No box on the save's thread: the question comes back to this one.
    if (keepMine)
        job->keepMine = [mine = *keepMine](const QStringList&) { return mine; };
    else if (AskKeepMine)
        job->keepMine = [](const QStringList& both) -> bool { throw KeepWhich{both}; };
    schedule_.Done();
    due_ = false;
    if (diskChange_) diskChange_->SetPaused(true);
    through_ = false; // no save thread runs
    inFlight_ = std::move(job);
    worker_ = std::thread([this, job = inFlight_.get(), store = store_,
                           diskChange = diskChange_.get(), hook = savingHook_] {
        if (hook) hook();
        run(*job, *store, diskChange);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            through_ = true;
        }
        throughChanged_.notify_all();
        QMetaObject::invokeMethod(
            &context_, [this] { collect(); }, Qt::QueuedConnection);
    });
}

void SettingsSession::collect() {
    if (!inFlight_) return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!through_) return;
    }
    worker_.join();
    finish(std::move(inFlight_), true);
}

void SettingsSession::WaitForSave() {
    if (!inFlight_) return;
    if (waitingHook_) waitingHook_();
    {
        std::unique_lock<std::mutex> lock(mutex_);
        throughChanged_.wait(lock, [this] { return through_; });
    }
    worker_.join();
    finish(std::move(inFlight_), false);
}

void SettingsSession::finish(std::unique_ptr<Job> job, bool followUp) {
    apply(*job);
    if (job->error) reportFailure(job->error, job->row);
    const bool ask = !job->ask.isEmpty() && !ending_ && AskKeepMine;
    if (!followUp) {
        // The one who waited has the store first; what fell due follows.
        if (due_ || ask) QTimer::singleShot(0, &context_, [this] { scheduledSave(); });
        return;
    }
    if (ask) {
        asking_ = true;
        const bool mine = AskKeepMine(job->ask);
        asking_ = false;
        if (!ending_ && !inFlight_) startSave(mine);
        return;
    }
    if (due_) scheduledSave();
}

void SettingsSession::reportFailure(const std::exception_ptr& error, int row) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // No box while the user types: said once, kept in memory, tried
        // again at the next change.
        qCWarning(lcSettings) << "background save failed:" << e.what();
        if (failureShown_) return;
        failureShown_ = true;
        const auto* failure = dynamic_cast<const Exception*>(&e);
        if (OnSaveFailed)
            OnSaveFailed(row, failure ? failure->Message() : QString::fromLocal8Bit(e.what()));
    } catch (...) {
        qCWarning(lcSettings) << "background save failed";
    }
}
