#pragma once
// The notification-area shell; it reports to hidden message windows.
#include "Base/Text.h"
#include "Platform/System/Messages.h"

#include <QIcon>
#include <QPoint>
#include <cstdint>
#include <memory>

// Virtual keys whose state the shell reports.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;

constexpr std::uint32_t NIF_MESSAGE = 1;
constexpr std::uint32_t NIF_ICON = 2;
constexpr std::uint32_t NIF_TIP = 4;

// One icon's record. The shell knows an icon by hWnd and uID; a modify or a
// delete changes only the fields its uFlags name.
struct NotifyIconData {
    static constexpr int TipSize = 63; // bytes of szTip, the terminator not counted

    MessageWindow hWnd = 0;
    std::uint32_t uID = 0;
    std::uint32_t uFlags = 0;
    std::uint32_t uCallbackMessage = 0;
    QIcon hIcon;
    AnsiString szTip; // Windows-932, at most TipSize bytes
};

// The notification area. Mouse activity over an icon that was given
// NIF_MESSAGE reaches its window as uCallbackMessage, with uID in WParam and
// the mouse message (WM_MOUSEMOVE ... WM_MBUTTONDBLCLK) in LParam.
class TrayShell {
public:
    virtual ~TrayShell() = default;

    // Each gives true when done; an add of a known icon and a modify or
    // delete of an unknown one are refused.
    virtual bool Add(const NotifyIconData& data) = 0;
    virtual bool Modify(const NotifyIconData& data) = 0;
    virtual bool Delete(const NotifyIconData& data) = 0;

    // Whether a notification-area host is there now to show icons.
    virtual bool Available() const = 0;
    // The cursor's screen position and whether a key or mouse button is down,
    // both as they are when asked.
    virtual QPoint CursorPos() const = 0;
    virtual bool KeyDown(int virtualKey) const = 0;

    // Numbers the icons of the process 1, 2, 3, ... in construction order;
    // IconCount is the last number given.
    std::int32_t NewIconId() { return ++iconCount_; }
    std::int32_t IconCount() const { return iconCount_; }

    // A tip for display: decoded, without the half character a byte cut may
    // leave at its end.
    static QString TipText(const AnsiString& tip);

private:
    std::int32_t iconCount_ = 0;
};

// The notification area of the desktop, on the toolkit's tray icons.
std::unique_ptr<TrayShell> NewSystemTrayShell();
