#pragma once
#include "Base/Exception.h"
#include "Base/Text.h"

#include <QIcon>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;
class TInstanceMark;
struct TInstanceMarkHost;
class TrayShell;

// The application object: title, program path, termination, the error box
// and the other process-wide services the components rely on. The newest one
// is Application while it lives (a test builds its own over the program's).
class TApplication {
public:
    TApplication();
    ~TApplication();

    // Full path of the program file, as the file system's bytes.
    AnsiString ExeName() const { return exeName_; }
    void SetExeName(const AnsiString& path) { exeName_ = path; } // tests place the program
    // The program file's name up to its first ".", all but the first character
    // in lower case.
    QString Title() const;
    static QString TitleFor(const AnsiString& exeName);
    // The caption of the program's boxes: the name it is known by when set,
    // since the title follows the file name's case (lower case here).
    QString BoxCaption() const { return boxCaption_.isEmpty() ? Title() : boxCaption_; }
    void SetBoxCaption(const QString& caption) { boxCaption_ = caption; }

    // Posts the quit request; the loop ends when it reaches it.
    void Terminate();
    bool Terminated() const { return terminated_; }
    void ProcessMessages();
    // Shows the main window (unless ShowMainForm is false) and runs the loop
    // until Terminate.
    int Run();
    bool ShowMainForm = true;

    QWidget* MainForm() const { return mainForm_; }
    void SetMainForm(QWidget* form) { mainForm_ = form; }

    // Minimises the program's windows; nothing when they are minimised already.
    void Minimize();
    // Brings the program to the foreground without restoring hidden or
    // minimised windows.
    void BringToFront();
    // The same for a later start: a main window that is hidden or minimised
    // is brought back first by the restore set here, when one is.
    void BringBack();
    void SetRestore(std::function<void()> restore) { restore_ = std::move(restore); }

    // Whether a notification-area host is there to take hidden windows back.
    bool TrayAvailable() const { return trayAvailable_ ? trayAvailable_() : false; }
    void SetTrayAvailable(std::function<bool()> probe) { trayAvailable_ = std::move(probe); }

    // The error box: error icon, one OK button, the title as caption and the
    // message, with "." added when its last character sorts after ".".
    void ShowException(const Exception& e);
    static QString ErrorBoxText(const QString& message);
    using ErrorBox = std::function<void(const QString& caption, const QString& text)>;
    void SetErrorBox(ErrorBox box) { errorBox_ = std::move(box); }

    // A modal warning with a single OK button, centred on the screen.
    using WarningBox = std::function<void(const QString& caption, const QString& text)>;
    void ShowWarning(const QString& caption, const QString& text);
    void SetWarningBox(WarningBox box) { warningBox_ = std::move(box); }

    // A box with several buttons; gives the index of the one pressed.
    using ChoiceBox =
        std::function<int(const QString& caption, const QString& text, const QStringList& buttons)>;
    const ChoiceBox& ChoiceBoxReplacement() const { return choiceBox_; }
    void SetChoiceBox(ChoiceBox box) { choiceBox_ = std::move(box); }

    // The operating-system services the components use: the real ones unless
    // another has been put in place (nullptr: the real one again).
    TInstanceMark& InstanceMark();
    void SetInstanceMark(TInstanceMark* mark) { mark_ = mark; }
    // What the system's mark asks of the application: its warning box.
    static TInstanceMarkHost SystemMarkHost();
    TrayShell& Tray();
    void SetTray(TrayShell* shell) { tray_ = shell; }
    // The desktop's web browser and About box (Desktop), unless replaced.
    // False when the address could not be handed to a browser.
    bool OpenUrl(const QString& address);
    void SetUrlOpener(std::function<bool(const QString&)> opener) {
        urlOpener_ = std::move(opener);
    }
    using AboutBox = std::function<void(QWidget* owner, const QString& application,
                                        const QString& notice, const QIcon& icon)>;
    void ShowAbout(QWidget* owner, const QString& application, const QString& notice,
                   const QIcon& icon);
    void SetAboutBox(AboutBox box) { aboutBox_ = std::move(box); }

    // Runs an event handler: an Exception that escapes it ends in the error
    // box and the program goes on. Returns false when one did.
    template <typename F> bool Guard(F&& handler) {
        try {
            handler();
            return true;
        } catch (const Exception& e) {
            ShowException(e);
        } catch (const std::exception& e) {
            ShowException(Exception::From(e));
        }
        return false;
    }

private:
    TApplication* previous_;
    AnsiString exeName_;
    bool terminated_ = false;
    bool running_ = false; // inside Run's loop
    QWidget* mainForm_ = nullptr;
    std::function<bool()> trayAvailable_;
    std::function<void()> restore_;
    QString boxCaption_;
    ErrorBox errorBox_;
    WarningBox warningBox_;
    ChoiceBox choiceBox_;
    TInstanceMark* mark_ = nullptr;
    TrayShell* tray_ = nullptr;
    std::unique_ptr<TInstanceMark> systemMark_;
    std::unique_ptr<TrayShell> systemTray_;
    std::function<bool(const QString&)> urlOpener_;
    AboutBox aboutBox_;
};

extern TApplication* Application;
