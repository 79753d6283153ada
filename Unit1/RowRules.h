#pragma once
#include "Base/Text.h"
#include "Platform/Vcl/TStrings.h"

#include <QString>
#include <optional>

// What registering, picking and deleting do to a row's history, entry 0
// being the row's current value: the row model applies them to the list it
// shows, a test to a bare one.
namespace RowRules {

// The text to register, as the file stores it; nothing when there is
// nothing to register (no text, or the list has it already, letter case
// aside, by the list's own Contains). Throws why when the text cannot be
// stored.
std::optional<AnsiString> Registrable(const TStrings& history, const QString& text,
                                      bool unicodeFile);
// The value becomes the row's current one, the older ones move down.
// Throws when the history is full: the next start would read no further.
void Register(TStrings& history, const AnsiString& value);
// An older value comes to the front; false when `index` is the front
// already or no value.
bool Pick(TStrings& history, int index);
// The value at `index` goes; none for -1.
void Delete(TStrings& history, int index);

} // namespace RowRules
