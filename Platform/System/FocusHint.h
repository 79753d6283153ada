#pragma once
class QWidget;
class QWindow;

// Presses on `zone` (part of a top-level window) leave the keyboard focus in
// whatever window had it; a press elsewhere in the window gives it the focus
// as usual. The window tells the window manager that it takes no focus by
// itself and keeps WM_TAKE_FOCUS (ICCCM's globally active model): whether an
// offer of the focus is taken is decided by where the press that caused it
// is, however soon after the pointer's arrival it comes. Only X11 (XWayland
// included) has the hint; elsewhere nothing changes.
void KeepFocusOffZone(QWidget* zone);

// The window is to be activated on purpose (brought forward): its next
// offer of the focus is taken, wherever the pointer is.
void TakeNextFocusOffer(QWindow* window);

// The window's focus hint, the input field of its WM_HINTS, which the window
// manager reads when the window is clicked or asked to be activated. The
// window keeps WM_TAKE_FOCUS among its protocols: the window manager then
// offers the focus instead of taking it away from the other window (mutter
// moves it to no window for a window that takes no input at all).
void SetTakesFocus(QWindow* window, bool takes);
