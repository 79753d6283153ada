#pragma once
class QWidget;
class QWindow;

// Clicks on `zone` (part of a top-level window) leave the keyboard focus in
// whatever window had it: while the pointer is over the zone, the window
// tells the window manager that it takes no focus. Elsewhere in the window a
// click gives it the focus as usual. Only X11 (XWayland included) has the
// hint; elsewhere nothing changes.
void KeepFocusOffZone(QWidget* zone);

// The window's focus hint (X11: the input field of WM_HINTS and
// WM_TAKE_FOCUS among its protocols), which the window manager reads when
// the window is clicked or asked to be activated.
void SetTakesFocus(QWindow* window, bool takes);
