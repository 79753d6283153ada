#include "Unit1/TrayHiding.h"

#include "Platform/System/Log.h"
#include "Platform/Vcl/Icons.h"
#include "Platform/Vcl/TApplication.h"
#include "Platform/Vcl/TPopupMenu.h"
#include "SysCtrls/TIconTray.h"

#include <QShowEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>

TrayHiding::TrayHiding(QWidget& window, TComponent* owner, TPopupMenu* menu, TMenuItem* hide,
                       TMenuItem* restore)
    : window_(window), icon_(new TIconTray(owner)), hideItem_(hide), restoreItem_(restore) {
    icon_->SetName(QStringLiteral("IconTray1"));
    icon_->Icon() = LoadXpmIcon(QStringLiteral(":/icons/pirum-tray-16.xpm"));
    icon_->SetHint("Pirum");
    icon_->SetRBtnPopupMenu(menu);
    icon_->OnDblClick = [this](TComponent*) { Restore(); };
    // Hiding into the notification area needs the icon there to come back by.
    Application->SetTrayAvailable([this] { return icon_->Visible(); });
    Application->SetRestore([this] { Restore(); });
}

TrayHiding::~TrayHiding() {
    Application->SetTrayAvailable({});
    Application->SetRestore({});
}

void TrayHiding::hide() {
    // Hidden without a notification-area icon the window could not be brought
    // back: then it is only minimised, and the window manager brings it back.
    if (Application->TrayAvailable()) {
        window_.setVisible(false);
        return;
    }
    qCInfo(lcTray) << "no tray host to bring the window back: minimised instead of hidden";
    minimizing_ = true;
    Application->Minimize();
    minimizing_ = false;
    minimizedForTray_ = true;
}

void TrayHiding::Hide() {
    hide();
    restoreItem_->SetEnabled(true);
    hideItem_->SetEnabled(false);
}

void TrayHiding::Restore() {
    minimizedForTray_ = false;
    if (window_.isMinimized())
        window_.showNormal();
    else
        window_.show();
    window_.raise();
    window_.activateWindow();
    restoreItem_->SetEnabled(false);
    hideItem_->SetEnabled(true);
}

void TrayHiding::SysCommand(unsigned command) {
    if (command == SC_MINIMIZE) {
        hide();
        restoreItem_->SetEnabled(true);
    }
    if ((command & 0xFFF0) == SC_MINIMIZE) {
        minimizing_ = true;
        Application->Minimize();
        minimizing_ = false;
    }
}

void TrayHiding::Changed(QEvent* event) {
    if (event->type() != QEvent::WindowStateChange) return;
    const bool wasMinimized =
        static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
    if (!minimizing_ && window_.isMinimized() && !wasMinimized) SysCommand(SC_MINIMIZE);
    // Minimised in place of hiding and brought back by the window manager:
    // the window is shown again, and the items say so.
    if (wasMinimized && !window_.isMinimized() && minimizedForTray_) {
        minimizedForTray_ = false;
        restoreItem_->SetEnabled(false);
        hideItem_->SetEnabled(true);
    }
}

void TrayHiding::Shown(QShowEvent* event) {
    // On the screen again while still minimised here: the window manager
    // brought it back before its state was read, and no change will come.
    // Only once the window was really unmapped: a part uncovered just before
    // the minimise (the copy sign closing on Ctrl+T) is reported after it,
    // with the window still mapped. The toolkit marks it mapped after this.
    if (event->spontaneous() && minimizedForTray_ && window_.isMinimized() &&
        !window_.testAttribute(Qt::WA_Mapped))
        window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
}
