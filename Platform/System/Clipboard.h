#pragma once
#include <QString>

// The clipboard's text setter: plain text, replacing everything it held.
void SetClipboardText(const QString& text);

// The same for personal data that is not to stay on the clipboard: marked
// as a secret for clipboard managers (x-kde-passwordManagerHint), offered
// without SAVE_TARGETS, and never handed to a clipboard manager at the end.
// What the clipboard held before (all its formats; nothing when it was
// empty) is kept, once for a run of such copies.
void SetClipboardSecret(const QString& text);

// After a paste of the secret into the focused window: once that window's
// program has taken the text, and within a second at the latest, the
// clipboard gets back what it held before the secret. Nothing changes when
// the clipboard holds something else by then. At the end of the program a
// secret still there goes the same way.
void RestoreClipboardAfterPaste();
