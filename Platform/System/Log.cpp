#include "Platform/System/Log.h"

// Warnings and above only by default. What the program chose and refused
// is logged as info, so that a normal run prints nothing of it; what went
// wrong unasked (a failed background save) is a warning and shows.
Q_LOGGING_CATEGORY(lcSettings, "pirum.settings", QtWarningMsg)
Q_LOGGING_CATEGORY(lcInstance, "pirum.instance", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTray, "pirum.tray", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDesktop, "pirum.desktop", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPaste, "pirum.paste", QtWarningMsg)
