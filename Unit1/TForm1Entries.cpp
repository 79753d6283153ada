// The entry log in the window: each fill through the extension is an
// entry, 応募記録 shows them, the tray tip counts those that close soon.
#include "Unit1/TForm1.h"

#include "IniGT/TIniGT.h"
#include "Platform/System/FileAccess.h"
#include "Platform/System/SyntheticPaste.h"
#include "SysCtrls/TIconTray.h"
#include "Unit1/Deadline.h"
#include "Unit1/EntryLog.h"
#include "Unit1/EntryLogWindow.h"
#include "Unit1/Utf8.h"

#include <QDateTime>
#include <QFile>

void TForm1::SetSaveDelay(int msecs) {
    session_.SetSaveDelay(msecs);
    if (entryLog_) entryLog_->SetSaveDelay(msecs);
}

void TForm1::keepEntryLogOptions() {
    // The log's window size and the day of the last closing-soon note are in
    // the settings file, written by its saves; read when first needed, so
    // nothing of the log is read at start-up.
    session_.Add(entryLogOptions_);
}

EntryLog& TForm1::Entries() {
    if (!entryLog_) {
        // Beside the settings file.
        const AnsiString settings = IniGT1->FullPath();
        entryLog_ = std::make_unique<EntryLog>(settings.left(settings.lastIndexOf('/') + 1) +
                                               EntryLog::FileName);
        entryLog_->SetSaveDelay(session_.SaveDelay());
        connect(entryLog_.get(), &EntryLog::SaveFailed, this, [this](const QString& reason) {
            showNote(0,
                     utf8("応募記録を保存できません。閉じるときにもう一度保存します。\n") + reason,
                     6000);
        });
        // A change is no news: the tip follows it, no note.
        connect(entryLog_.get(), &EntryLog::Changed, this, [this] { showClosingSoon(false); });
        // The day the note last showed, also in an earlier run.
        closingSoonNoted_ = closingSoonNotedRead_ = QDate::fromString(
            QString::fromLatin1(IniGT1->ReadString("EntryLog", "Noted", "")), u"yyyy-MM-dd");
    }
    return *entryLog_;
}

void TForm1::addEntry(const BrowserFill::Filled& filled) {
    const QDate deadline = Deadline::Find(filled.pageText, QDate::currentDate());
    Entries().Add(Entry{EntryLog::TimeText(QDateTime::currentDateTime()),
                        Cp932::decode(data_.UserName(data_.CurrentUser())), filled.title,
                        EntryLog::Address(filled.url),
                        deadline.isValid() ? deadline.toString(u"yyyy-MM-dd") : QString(),
                        QString()});
}

EntryLogWindow* TForm1::EntryLogWindow1() const {
    return entryLogWindow_;
}

void TForm1::recordPaste() {
    // The browsers' WM_CLASS names, as they set them on X11.
    static const QSet<QString> browsers = {QStringLiteral("chromium"),
                                           QStringLiteral("chromium-browser"),
                                           QStringLiteral("google-chrome"),
                                           QStringLiteral("firefox"),
                                           QStringLiteral("firefox-esr"),
                                           QStringLiteral("navigator"),
                                           QStringLiteral("brave-browser"),
                                           QStringLiteral("vivaldi-stable"),
                                           QStringLiteral("opera"),
                                           QStringLiteral("microsoft-edge"),
                                           QStringLiteral("org.gnome.epiphany"),
                                           QStringLiteral("epiphany"),
                                           QStringLiteral("falkon"),
                                           QStringLiteral("librewolf")};
    const FocusedWindowInfo w = FocusedProgramWindow();
    if (w.title.isEmpty() ||
        !(browsers.contains(w.instance.toLower()) || browsers.contains(w.windowClass.toLower())))
        return;
    const QDate today = QDate::currentDate();
    if (pastedDay_ != today) pastedPages_.clear();
    pastedDay_ = today;
    const QString person = Cp932::decode(data_.UserName(data_.CurrentUser()));
    // Each click of a form's rows pastes again: one entry for the page.
    const QString page = person + u'\n' + w.title;
    if (pastedPages_.contains(page)) return;
    pastedPages_.insert(page);
    Entries().Add(Entry{EntryLog::TimeText(QDateTime::currentDateTime()), person, w.title,
                        EntryLog::PastedMark(), QString(), QString()});
}

void TForm1::EntryLog1Click() {
    if (!entryLogWindow_) {
        entryLogWindow_ = new EntryLogWindow(Entries(), this);
        entryLogSizeRead_ = QSize(IniGT1->ReadInteger("EntryLog", "Width", 0),
                                  IniGT1->ReadInteger("EntryLog", "Height", 0));
        if (!entryLogSizeRead_.isEmpty()) entryLogWindow_->resize(entryLogSizeRead_);
    }
    entryLogWindow_->Fill();
    entryLogWindow_->show();
    entryLogWindow_->raise();
    entryLogWindow_->activateWindow();
}

void TForm1::writeEntryLogOptions() {
    // Only what changed: a file whose user never opened the window, and
    // never had a note, stays as it was.
    if (closingSoonNoted_.isValid() && closingSoonNoted_ != closingSoonNotedRead_) {
        closingSoonNotedRead_ = closingSoonNoted_;
        IniGT1->WriteString("EntryLog", "Noted",
                            closingSoonNoted_.toString(u"yyyy-MM-dd").toLatin1());
    }
    if (!entryLogWindow_ || entryLogWindow_->size() == entryLogSizeRead_) return;
    entryLogSizeRead_ = entryLogWindow_->size();
    IniGT1->WriteInteger("EntryLog", "Width", entryLogSizeRead_.width());
    IniGT1->WriteInteger("EntryLog", "Height", entryLogSizeRead_.height());
}

void TForm1::saveEntryLog() {
    if (!entryLog_ || entryLog_->Saved()) return;
    if (const int why = entryLog_->Save())
        throw Exception(QStringLiteral("%1 を保存できません: %2")
                            .arg(QFile::decodeName(entryLog_->Path()),
                                 FileAccess::Reason(why, false, EntryLog::MaxFileSize)));
}

void TForm1::showClosingSoon(bool note) {
    const QDate today = QDate::currentDate();
    const int soon = EntryLogWindow::ClosingSoon(Entries(), today);
    const QString text = EntryLogWindow::ClosingSoonText(soon);
    closingSoonTip_ = soon ? "\n" + Cp932::encodeCarrying(text) : AnsiString();
    if (tray_->Icon()->Hint() != trayTip_ + closingSoonTip_)
        tray_->Icon()->SetHint(trayTip_ + closingSoonTip_);
    if (note && soon && closingSoonNoted_ != today) {
        showNote(0, text, 6000);
        closingSoonNoted_ = today;
    }
    // Again tomorrow: the days left change at midnight.
    closingSoonTimer_.start(int(std::min<qint64>(
        QDateTime::currentDateTime().msecsTo(today.addDays(1).startOfDay()) + 1000, 3600 * 1000)));
}
