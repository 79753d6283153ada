#pragma once
#include "Base/Text.h"

#include <QString>
#include <optional>

// Text as the settings file stores it, Windows-932. Text that it cannot
// hold is refused, never turned into "?": `problem` then names the first
// character it cannot hold, as 「𠮷」(U+20BB7), since the font may have no
// glyph for it. A control character but the tab is refused too.
std::optional<AnsiString> StorableText(const QString& text, QString* problem);
// The same, throwing the problem; a Unicode settings file holds every
// character, those Windows-932 cannot hold carried (Cp932::encodeCarrying).
AnsiString Storable(const QString& text, bool unicodeFile = false);
