#pragma once
#include <QString>

// The clipboard's text setter: plain text, replacing everything it held.
void SetClipboardText(const QString& text);
