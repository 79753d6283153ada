/*
 * Builds searching, copying and replacing on a list's own Count, Get, Insert and Clear, and sets
 * the plain list's range rules: inserting out of range throws, while reading or deleting there is
 * quiet.
 */
#include "Platform/Vcl/TStrings.h"

#include "Base/Exception.h"

int TStrings::IndexOf(const AnsiString& text) const {
    const QString key = caseKey(text);
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        const AnsiString item = Get(i);
        if (item == text || caseKey(item) == key) return i;
    }
    return -1;
}

void TStrings::Assign(const TStrings& other) {
    if (&other == this) return;
    // The copy is taken before this list is cleared, so a source that is a view of this same list
    // still has its items.
    Assign(other.ToVector());
}

void TStrings::Assign(std::vector<AnsiString> items) {
    Clear();
    for (const AnsiString& s : items)
        Add(s);
}

std::vector<AnsiString> TStrings::ToVector() const {
    std::vector<AnsiString> v;
    const int n = Count();
    v.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        v.push_back(Get(i));
    return v;
}

AnsiString TStringList::Get(int index) const {
    if (index < 0 || index >= Count()) return {};
    return items_.at(index);
}

void TStringList::Insert(int index, const AnsiString& text) {
    // An index equal to Count() is in range and appends, which Add relies on.
    if (index < 0 || index > Count())
        throw Exception(QStringLiteral("リストの範囲を超えています (%1)").arg(index));
    items_.insert(index, text);
}

void TStringList::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    items_.removeAt(index);
}
