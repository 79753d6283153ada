#include "Unit1/SettingsSession.h"

#include "Base/Exception.h"
#include "IniGT/TIniGT.h"
#include "Platform/Profile/TUpdateGroup.h"
#include "Platform/System/DesktopSession.h"
#include "Platform/System/Folders.h"
#include "Platform/System/Log.h"
#include "Unit1/DiskChange.h"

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

void PasteOptions::Write(TIniGT& store) {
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

void BrowserOptions::Write(TIniGT& store) {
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

SettingsSession::~SettingsSession() = default;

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
    diskChange_->Noted();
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

void SettingsSession::Watch(std::function<void()> changed) {
    // Another program's change shows at once while nothing is unsaved;
    // else the next save keeps it.
    diskChange_->Watch([this, changed = std::move(changed)] {
        if (!ending_ && Saved()) changed();
    });
}

bool SettingsSession::Reload() {
    return diskChange_ && diskChange_->Reload();
}

void SettingsSession::Save() {
    const std::uint64_t generation = data_.Generation();
    schedule_.Done();
    TUpdateGroup group(*store_);
    std::function<bool(const QStringList&)> ask;
    if (!ending_) ask = AskKeepMine;
    if (diskChange_) diskChange_->TakeOutsideChanges(ask);
    // Where the position cannot be known, the stored one stays.
    if (DesktopSession::KnowsWindowPosition())
        store_->WritePosition("Form", "Position", data_.WindowPosition());
    EntryData::FileState written = data_.WriteUsers(*store_);
    for (StoredPart* part : parts_)
        part->Write(*store_);
    group.Commit();
    data_.Stored(std::move(written));
    if (diskChange_) diskChange_->Noted();
    savedGeneration_ = generation;
    failureShown_ = false;
}

void SettingsSession::scheduledSave() {
    if (ending_ || Saved()) return;
    try {
        Save();
    } catch (const std::exception& e) {
        // No box while the user types: said once, kept in memory, tried
        // again at the next change.
        qCWarning(lcSettings) << "background save failed:" << e.what();
        if (failureShown_) return;
        failureShown_ = true;
        const auto* failure = dynamic_cast<const Exception*>(&e);
        if (OnSaveFailed)
            OnSaveFailed(lastChangedRow_,
                         failure ? failure->Message() : QString::fromLocal8Bit(e.what()));
    }
}
