#pragma once
#include <memory>

class QEvent;
class QShowEvent;
class QWidget;
class TComponent;
class TIconTray;
class TMenuItem;
class TPopupMenu;

// The main window hidden into the notification area and brought back: the
// icon there, and the menu items that hide and restore, enabled as the
// window is. Without a tray host to come back by, hiding minimises.
class TrayHiding {
public:
    // The icon is `owner`'s component; its right click opens `menu`.
    TrayHiding(QWidget& window, TComponent* owner, TPopupMenu* menu, TMenuItem* hide,
               TMenuItem* restore);
    ~TrayHiding();
    TrayHiding(const TrayHiding&) = delete;
    TrayHiding& operator=(const TrayHiding&) = delete;

    TIconTray* Icon() const { return icon_; }
    void Hide();
    void Restore();
    // A system command; SC_MINIMIZE is what the window manager's minimise
    // request turns into.
    void SysCommand(unsigned command);
    static constexpr unsigned SC_MINIMIZE = 0xF020;
    // From the window's change and show events.
    void Changed(QEvent* event);
    void Shown(QShowEvent* event);

private:
    void hide();

    QWidget& window_;
    TIconTray* icon_;
    TMenuItem* hideItem_;
    TMenuItem* restoreItem_;
    bool minimizing_ = false;
    bool minimizedForTray_ = false;
};
