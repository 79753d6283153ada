#pragma once
// What the program chose and refused on its own, for when something goes
// wrong. Silent unless turned on: QT_LOGGING_RULES="pirum.*=true".
#include <QLoggingCategory>

// The settings file: which file and folder, and why; files refused.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
// The single-instance mark: the folder it lives in, folders refused, a
// guard that is off.
Q_DECLARE_LOGGING_CATEGORY(lcInstance)
// The notification-area icon: no tray host, an icon the shell refused.
Q_DECLARE_LOGGING_CATEGORY(lcTray)
// The desktop session: the platform and the input method chosen at start.
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)
// The paste after a copy: where it went, or why none was sent.
Q_DECLARE_LOGGING_CATEGORY(lcPaste)
