#pragma once

// Qt's own texts (a text field's context menu: Undo, Cut, Copy, Paste …) in
// the system locale's language, from the translations Qt ships. Returns
// whether one was found and installed.
bool InstallQtTranslation();
