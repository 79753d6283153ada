#pragma once
class QWidget;
class QWindow;

// Clicks on `zone` (part of a top-level window) leave the keyboard focus in
// whatever window had it: while the pointer is over the zone, the window
// tells the window manager that it takes no focus itself. Elsewhere in the window a
// click gives it the focus as usual. Only X11 (XWayland included) has the
// hint; elsewhere nothing changes.
void KeepFocusOffZone(QWidget* zone);

// The window's focus hint, the input field of its WM_HINTS, which the window
// manager reads when the window is clicked or asked to be activated. The
// window keeps WM_TAKE_FOCUS among its protocols (ICCCM's globally active
// model): the window manager then offers the focus instead of taking it
// away from the other window (mutter moves it to no window for a window
// that takes no input at all), and the toolkit declines the offer.
void SetTakesFocus(QWindow* window, bool takes);
