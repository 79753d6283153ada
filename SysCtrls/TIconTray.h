#pragma once
#include "Base/Exception.h"
#include "Base/Text.h"
#include "Platform/System/TrayShell.h"
#include "Platform/Vcl/TComponent.h"

#include <QFlags>
#include <QIcon>
#include <QPoint>
#include <functional>
#include <memory>

class QTimer;
class TPopupMenu;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftStateFlag : unsigned {
    ssShift = 0x01,
    ssAlt = 0x02,
    ssCtrl = 0x04,
    ssLeft = 0x08,
    ssRight = 0x10,
    ssMiddle = 0x20,
    ssDouble = 0x40,
};
using TShiftState = QFlags<TShiftStateFlag>;
Q_DECLARE_OPERATORS_FOR_FLAGS(TShiftState)

using TMouseEvent =
    std::function<void(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TComponent* Sender, TShiftState Shift, int X, int Y)>;

// The tray shell refused an add, a modify or a removal.
class EIconTrayError : public Exception {
public:
    using Exception::Exception;
};

// An icon in the notification area with a tip, mouse events and pop-up menus
// for the left and the right button.
class TIconTray : public TComponent {
public:
    explicit TIconTray(TComponent* owner);
    ~TIconTray() override;

    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;

    // Assigning any of Icon, a different Hint or a different ShowHint adds or
    // refreshes the icon in the tray (an empty Icon removes it).
    const QIcon& Icon() const { return FIcon; }
    // The owned icon itself: a picture loaded into it shows at the next
    // refresh, as when the stored description is read.
    QIcon& Icon() { return FIcon; }
    void SetIcon(const QIcon& icon);
    const AnsiString& Hint() const { return FHint; }
    void SetHint(const AnsiString& hint); // cut to NotifyIconData::TipSize bytes
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool on);

    // Keeps the main window, and with it its task-bar entry, from showing at
    // start: the program then lives in the tray.
    bool HideMainForm = false;

    TPopupMenu* RBtnPopupMenu() const { return FRBtnPopupMenu; }
    void SetRBtnPopupMenu(TPopupMenu* menu);
    TPopupMenu* LBtnPopupMenu() const { return FLBtnPopupMenu; }
    void SetLBtnPopupMenu(TPopupMenu* menu);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

    // Whether the icon is in the tray and a tray host is there to show it,
    // that is, whether a hidden window can be taken back through it.
    bool Visible() const;

    std::int32_t ID() const { return FID; }
    bool Registered() const { return FRegistered; }
    MessageWindow WindowHandle() const { return FWindowHandle; }

    // Adds or modifies the icon (Show) or removes it; raises EIconTrayError
    // when the shell refuses, leaving the registration as it was.
    void UpdateIcon(bool Show);
    // The hidden window's message handler.
    void WndProc(TMessage& Message);
    void PopupAtCursor(QPoint Pos, TPopupMenu* Menu);

private:
    void Click();
    void DblClick();
    void MouseDown(TMouseButton button, TShiftState shift, QPoint pos);
    void MouseMove(TShiftState shift, QPoint pos);
    void MouseUp(TMouseButton button, TShiftState shift, QPoint pos);
    void popupLeftLater(QPoint pos);

    std::int32_t FID = 0;
    QIcon FIcon;
    AnsiString FHint;
    bool FShowHint = true;
    TPopupMenu* FRBtnPopupMenu = nullptr;
    TPopupMenu* FLBtnPopupMenu = nullptr;
    MessageWindow FWindowHandle = 0;
    NotifyIconData FIconData;
    bool FRegistered = false;
    // The left-button menu waits out the double-click time: an open menu
    // would take the second click of a double click.
    std::unique_ptr<QTimer> FLeftMenuTimer;
    QPoint FLeftMenuPos;
};
