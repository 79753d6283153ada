#include "Platform/System/Log.h"

// Warnings and above only by default, so that a normal run prints nothing;
// everything the program logs is info.
Q_LOGGING_CATEGORY(lcSettings, "pirum.settings", QtWarningMsg)
Q_LOGGING_CATEGORY(lcInstance, "pirum.instance", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTray, "pirum.tray", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDesktop, "pirum.desktop", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPaste, "pirum.paste", QtWarningMsg)
