#pragma once
// The launcher's "starting" feedback on X11 (the freedesktop startup
// notification): the toolkit ends it when the program shows its first window.
// A start that ends without a window of its own ends it here.
namespace LaunchFeedback {

// Ends the launch that DESKTOP_STARTUP_ID names on the X display and clears
// the variable. Nothing happens without an id or a display.
void End();

} // namespace LaunchFeedback
