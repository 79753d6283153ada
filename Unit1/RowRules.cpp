/*
 * Turns a typed text into a stored entry and keeps the current value at index 0. Registrable
 * belongs before Register, which checks only the count and would insert a duplicate.
 */
#include "Unit1/RowRules.h"

#include "Base/Exception.h"
#include "IniGT/TIniGT.h"
#include "Unit1/Storable.h"

namespace RowRules {

std::optional<AnsiString> Registrable(const TStrings& history, const QString& text,
                                      bool unicodeFile) {
    if (text.isEmpty()) return std::nullopt;
    AnsiString bytes = Storable(text, unicodeFile);
    if (history.Contains(bytes)) return std::nullopt;
    return bytes;
}

void Register(TStrings& history, const AnsiString& value) {
    if (history.Count() >= TIniGT::MaxListCount)
        throw Exception(QStringLiteral("履歴は %1 件までです。古い値を削除してから登録してください")
                            .arg(TIniGT::MaxListCount));
    history.Insert(0, value);
}

bool Pick(TStrings& history, int index) {
    if (index <= 0 || index >= history.Count()) return false;
    // Copied out first, as the delete removes its slot. Picking index 2 of A, B, C gives C, A, B.
    const AnsiString value = history.Get(index);
    history.Delete(index);
    history.Insert(0, value);
    return true;
}

void Delete(TStrings& history, int index) {
    history.Delete(index);
}

} // namespace RowRules
