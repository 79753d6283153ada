#include "Platform/Vcl/TApplication.h"

#include "Platform/System/Desktop.h"
#include "Platform/System/FocusHint.h"
#include "Platform/System/InstanceMark.h"
#include "Platform/System/ProgramFile.h"
#include "Platform/System/TrayShell.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>
#include <QWidget>
#include <utility>

TApplication* Application = nullptr;

TApplication::TApplication() : previous_(std::exchange(Application, this)) {
    // The file system's bytes: a folder name that is not valid UTF-8 would not
    // survive the way through QString.
    exeName_ = RunningProgramFile();
    if (exeName_.isEmpty()) exeName_ = QFile::encodeName(QCoreApplication::applicationFilePath());
}

TApplication::~TApplication() {
    // Usually the newest goes first; one that goes earlier leaves the chain.
    TApplication** link = &Application;
    while (*link && *link != this)
        link = &(*link)->previous_;
    if (*link) *link = previous_;
}

TInstanceMark& TApplication::InstanceMark() {
    if (mark_) return *mark_;
    if (!systemMark_) systemMark_ = NewSystemInstanceMark(SystemMarkHost());
    return *systemMark_;
}

TInstanceMarkHost TApplication::SystemMarkHost() {
    // The newest application answers: a test builds its own over the program's.
    TInstanceMarkHost host;
    host.Warn = [](const QString& text) {
        if (Application) Application->ShowWarning(Application->BoxCaption(), text);
    };
    return host;
}

TrayShell& TApplication::Tray() {
    if (tray_) return *tray_;
    if (!systemTray_) systemTray_ = NewSystemTrayShell();
    return *systemTray_;
}

bool TApplication::OpenUrl(const QString& address) {
    if (urlOpener_) return urlOpener_(address);
    return Desktop::OpenUrl(address);
}

void TApplication::ShowAbout(QWidget* owner, const QString& application, const QString& notice,
                             const QIcon& icon) {
    if (aboutBox_) return aboutBox_(owner, application, notice, icon);
    Desktop::ShowAbout(owner, application, notice, icon);
}

QString TApplication::TitleFor(const AnsiString& exeName) {
    QString name = QFileInfo(QFile::decodeName(exeName)).fileName();
    name = name.left(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString TApplication::Title() const {
    return TitleFor(exeName_);
}

namespace {

// exit(), not quit(): Qt's quit closes every window first, and a closing
// main window saves, which a duplicate start must never do.
void postExit() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

} // namespace

void TApplication::Terminate() {
    terminated_ = true;
    // Before the loop runs (a duplicate start), Run ends it as it starts.
    if (running_) postExit();
}

void TApplication::ProcessMessages() {
    QCoreApplication::processEvents();
}

int TApplication::Run() {
    if (mainForm_ && ShowMainForm) mainForm_->show();
    running_ = true;
    if (terminated_) postExit();
    const int code = QApplication::exec();
    running_ = false;
    return code;
}

void TApplication::Minimize() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow() && !w->isMinimized() && w->windowType() == Qt::Window)
            w->showMinimized();
}

void TApplication::BringBack() {
    // A later start must show something: the window hidden in the
    // notification area comes back as from its icon.
    if (mainForm_ && (!mainForm_->isVisible() || mainForm_->isMinimized()) && restore_) {
        restore_();
        return;
    }
    BringToFront();
}

void TApplication::BringToFront() {
    if (!mainForm_ || !mainForm_->isVisible() || mainForm_->isMinimized()) return;
    // Asked for: it takes the focus even with the pointer over the labels.
    TakeNextFocusOffer(mainForm_->windowHandle());
    mainForm_->raise();
    mainForm_->activateWindow();
}

QString TApplication::ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > u'.') return message + u'.';
    return message;
}

void TApplication::ShowException(const Exception& e) {
    const QString text = ErrorBoxText(e.Message());
    if (errorBox_) {
        errorBox_(BoxCaption(), text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, BoxCaption(), text, QMessageBox::Ok, mainForm_);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TApplication::ShowWarning(const QString& caption, const QString& text) {
    if (warningBox_) {
        warningBox_(caption, text);
        return;
    }
    // Owned by the dialog that asked, else by the window: a box of its own
    // would open below the window, which stays on top.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner && mainForm_ && mainForm_->isVisible()) owner = mainForm_;
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}
