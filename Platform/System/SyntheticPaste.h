#pragma once
#include <QString>

// A paste into the window that has the keyboard focus, as if the user had
// pressed Ctrl+V there: through the X server's test extension (XWayland
// included), so that it reaches any X11 program, input method or not.

// Where the paste would land.
enum class PasteTarget {
    Elsewhere, // a window of another program, shown on the screen
    Own,       // a window of this program
    Nowhere,   // no focused window that X11 can see (or no X11 at all)
};
PasteTarget FocusedWindow();

// The program window that has the focus, when FocusedWindow says Elsewhere:
// its title and its WM_CLASS (instance and class, "chromium" "Chromium").
struct FocusedWindowInfo {
    QString title, instance, windowClass;
};
FocusedWindowInfo FocusedProgramWindow();

// Ctrl+V, then Tab when `tab`, to the focused window. Modifiers the user
// still holds are released first, and nothing stays pressed afterwards.
// False when nothing could be sent.
bool SendPaste(bool tab);
