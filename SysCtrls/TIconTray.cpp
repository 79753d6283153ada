/*
 * Keeps one icon registered with the tray shell and turns the shell's messages about it into
 * events and menus. Loaded and the setters for the icon and the hint store their value and end in
 * UpdateIcon, which uses FRegistered to choose between adding, modifying and removing. The shell
 * reports back to a hidden window as WM_USER with the mouse message in LParam, and WndProc hands
 * that to the matching event. The right-button menu opens at once, the left-button one through a
 * timer. At design time neither window nor registration exists.
 */
#include "SysCtrls/TIconTray.h"

#include "Platform/Vcl/TApplication.h"
#include "Platform/Vcl/TPopupMenu.h"

#include <QApplication>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>

TIconTray::TIconTray(TComponent* owner) : TComponent(owner) {
    FID = Application->Tray().NewIconId();
    FShowHint = true;
    // An error that escapes the window's handler ends in the error box.
    if (!Designing())
        FWindowHandle =
            AllocateHWnd([this](TMessage& m) { Application->Guard([&] { WndProc(m); }); });
}

TIconTray::~TIconTray() {
    // The timeout callback holds this and reads the menu fields, so the timer goes before the icon
    // and the window do.
    FLeftMenuTimer.reset();
    try {
        UpdateIcon(false);
    } catch (const EIconTrayError&) {
        // Nothing is left to retry with: the window goes below, so the shell
        // could not reach us through a stale icon anyway.
    }
    if (FWindowHandle) DeallocateHWnd(FWindowHandle);
}

void TIconTray::Loaded() {
    TComponent::Loaded();
    if (Designing()) return;
    if (HideMainForm) Application->ShowMainForm = false; // the program lives in the tray
    // A picture read straight into FIcon through the non-const Icon() has caused no refresh, so
    // this call is what registers it.
    UpdateIcon(true);
}

void TIconTray::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation != TOperation::opRemove) return;
    // One menu may serve both buttons, so both pointers are checked. The setters' FreeNotification
    // asks for this call; without it a freed menu would leave a dangling pointer for the next
    // click.
    if (component == FRBtnPopupMenu) FRBtnPopupMenu = nullptr;
    if (component == FLBtnPopupMenu) FLBtnPopupMenu = nullptr;
}

void TIconTray::SetIcon(const QIcon& icon) {
    FIcon = icon;
    // QIcon has no equality comparison, so even the same picture refreshes the tray.
    UpdateIcon(true);
}

void TIconTray::SetHint(const AnsiString& hint) {
    if (hint == FHint) return;
    FHint = hint.left(NotifyIconData::TipSize);
    UpdateIcon(true);
}

void TIconTray::SetShowHint(bool on) {
    if (on == FShowHint) return;
    FShowHint = on;
    UpdateIcon(true);
}

void TIconTray::SetRBtnPopupMenu(TPopupMenu* menu) {
    FRBtnPopupMenu = menu;
    if (menu) menu->FreeNotification(this);
}

void TIconTray::SetLBtnPopupMenu(TPopupMenu* menu) {
    FLBtnPopupMenu = menu;
    if (menu) menu->FreeNotification(this);
}

bool TIconTray::Visible() const {
    return FRegistered && !Designing() && Application->Tray().Available();
}

void TIconTray::UpdateIcon(bool Show) {
    if (Designing()) return;
    // An empty icon turns a show into a removal: SetIcon(QIcon()) on a registered icon ends in
    // Delete, and on an unregistered one the shell is not called at all.
    if (Show && FIcon.isNull()) Show = false;
    TrayShell& shell = Application->Tray();
    bool done = true;
    if (Show) {
        FIconData.hWnd = FWindowHandle;
        FIconData.uID = std::uint32_t(FID);
        FIconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        FIconData.uCallbackMessage = WM_USER;
        FIconData.hIcon = FIcon;
        // NIF_TIP stays set when ShowHint is off, so an empty text is sent in place of the old
        // tip.
        FIconData.szTip = FShowHint ? FHint.left(NotifyIconData::TipSize) : AnsiString();
        done = FRegistered ? shell.Modify(FIconData) : shell.Add(FIconData);
    } else if (FRegistered) {
        // FRegistered implies an earlier successful show, so FIconData still carries the window
        // and number that identify the icon.
        done = shell.Delete(FIconData);
    }
    // After a refused Add, FRegistered stays false and the next refresh tries Add again, with
    // whatever value a setter has stored meanwhile.
    if (!done) throw EIconTrayError(QStringLiteral("Registration Error"));
    FRegistered = Show;
}

void TIconTray::WndProc(TMessage& Message) {
    if (Message.Msg != WM_USER) {
        Message.Result = DefWindowProc(FWindowHandle, Message.Msg, Message.WParam, Message.LParam);
        return;
    }
    // The window serves one icon, so WParam is not looked at. Position and
    // keys are read now, never taken from the message.
    TrayShell& shell = Application->Tray();
    const QPoint pos = shell.CursorPos();
    TShiftState shift;
    if (shell.KeyDown(VK_SHIFT)) shift |= ssShift;
    if (shell.KeyDown(VK_CONTROL)) shift |= ssCtrl;
    if (shell.KeyDown(VK_MENU)) shift |= ssAlt;
    if (shell.KeyDown(VK_LBUTTON)) shift |= ssLeft;
    if (shell.KeyDown(VK_RBUTTON)) shift |= ssRight;
    if (shell.KeyDown(VK_MBUTTON)) shift |= ssMiddle;

    switch (Message.LParam) {
    case WM_MOUSEMOVE:
        MouseMove(shift, pos);
        break;
    case WM_LBUTTONDOWN:
        MouseDown(TMouseButton::mbLeft, shift, pos);
        break;
    case WM_LBUTTONUP:
        Click();
        MouseUp(TMouseButton::mbLeft, shift, pos);
        if (FLBtnPopupMenu) popupLeftLater(pos);
        break;
    case WM_LBUTTONDBLCLK:
        // The timer is created by the first left release that finds a menu, so it may still be
        // null here.
        if (FLeftMenuTimer) FLeftMenuTimer->stop();
        DblClick();
        MouseDown(TMouseButton::mbLeft, shift | ssDouble, pos);
        break;
    case WM_RBUTTONDOWN:
        MouseDown(TMouseButton::mbRight, shift, pos);
        break;
    case WM_RBUTTONUP:
        MouseUp(TMouseButton::mbRight, shift, pos);
        // The menu field is read after OnMouseUp has run, so a handler can still change it;
        // PopupAtCursor ignores null.
        PopupAtCursor(pos, FRBtnPopupMenu);
        break;
    case WM_RBUTTONDBLCLK:
        MouseDown(TMouseButton::mbRight, shift | ssDouble, pos);
        break;
    case WM_MBUTTONDOWN:
        MouseDown(TMouseButton::mbMiddle, shift, pos);
        break;
    case WM_MBUTTONUP:
        MouseUp(TMouseButton::mbMiddle, shift, pos);
        break;
    case WM_MBUTTONDBLCLK:
        MouseDown(TMouseButton::mbMiddle, shift | ssDouble, pos);
        break;
    default:
        break;
    }
}

void TIconTray::popupLeftLater(QPoint pos) {
    // An open menu takes the next click, and the shell reports a double click
    // only after the first click: the menu waits until no second click can
    // come, and a double click in the meantime calls it off.
    if (!FLeftMenuTimer) {
        FLeftMenuTimer = std::make_unique<QTimer>();
        FLeftMenuTimer->setSingleShot(true);
        // Position and menu are read at the timeout, not captured: a menu freed during the wait is
        // null by then.
        QObject::connect(FLeftMenuTimer.get(), &QTimer::timeout, [this] {
            if (Application)
                Application->Guard([this] { PopupAtCursor(FLeftMenuPos, FLBtnPopupMenu); });
            else
                PopupAtCursor(FLeftMenuPos, FLBtnPopupMenu);
        });
    }
    FLeftMenuPos = pos;
    // Starting a running timer restarts it: at an interval of 400 ms, releases at 0 and 300 ms
    // with no double click reported give one menu at 700 ms, at the second position.
    FLeftMenuTimer->start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void TIconTray::PopupAtCursor(QPoint Pos, TPopupMenu* Menu) {
    if (Designing() || !Menu || !Menu->AutoPopup) return;
    // A window that still tracks the mouse would keep the menu from taking it.
    if (auto* form = dynamic_cast<QWidget*>(Owner()); form && form->isWindow())
        if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    Menu->Popup(Pos.x(), Pos.y());
}

void TIconTray::Click() {
    if (OnClick) OnClick(this);
}

void TIconTray::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TIconTray::MouseDown(TMouseButton button, TShiftState shift, QPoint pos) {
    // Calling an unassigned std::function throws std::bad_function_call, hence the test.
    if (OnMouseDown) OnMouseDown(this, button, shift, pos.x(), pos.y());
}

void TIconTray::MouseMove(TShiftState shift, QPoint pos) {
    if (OnMouseMove) OnMouseMove(this, shift, pos.x(), pos.y());
}

void TIconTray::MouseUp(TMouseButton button, TShiftState shift, QPoint pos) {
    if (OnMouseUp) OnMouseUp(this, button, shift, pos.x(), pos.y());
}
