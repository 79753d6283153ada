/*
 * Keeps a row's text and its history in step. RowRules edits the list through entries_, whose
 * calls come back to insert, remove and assign here, so each edit passes OnChanging and OnChanged
 * around the change to history_. The case keys follow the same edits: keys_ runs parallel to the
 * history and keyCount_ counts equal keys, both meaningful only while keysBuilt_ is set.
 */
#include "Unit1/RowModel.h"

#include "Base/Exception.h"
#include "Unit1/RowRules.h"

RowModel::RowModel() = default;

void RowModel::SetText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    OnText();
}

std::optional<AnsiString> RowModel::Registrable(bool unicodeFile) const {
    return RowRules::Registrable(entries_, text_, unicodeFile);
}

bool RowModel::Register(bool unicodeFile) {
    const std::optional<AnsiString> bytes = Registrable(unicodeFile);
    if (!bytes) return false;
    // Entry 0 of the file, which a restart shows.
    RowRules::Register(entries_, *bytes);
    // Some characters are kept as others (〜 as ～, ¥ as \): the row shows
    // at once what is kept, and what a copy gives.
    SetText(Cp932::decode(*bytes));
    return true;
}

bool RowModel::Pick(int index) {
    // Index 0 passes this test but moves nothing: the result is false, yet the text is still set
    // back to entry 0.
    if (index < 0 || index >= Count()) return false;
    const bool moved = RowRules::Pick(entries_, index);
    SetText(Cp932::decode(Get(0)));
    return moved;
}

void RowModel::Delete(int index) {
    RowRules::Delete(entries_, index);
    // The text goes empty even when older entries remain; ShowCurrent brings entry 0 back.
    SetText(QString());
}

void RowModel::ShowCurrent() {
    SetText(Cp932::decode(Get(0)));
}

void RowModel::Show(TStringList* history) {
    const ListChange change{ListChange::Show, -1};
    OnChanging(change);
    history_ = history ? history : &own_;
    // The keys describe the list shown before; they must go before OnChanged, whose listeners may
    // ask Contains or IndexOf.
    dropKeys();
    OnChanged(change);
    ShowCurrent();
}

void RowModel::insert(int index, const AnsiString& text) {
    if (index < 0 || index > Count()) throw Exception(QStringLiteral("行を挿入できません"));
    const ListChange change{ListChange::Insert, index};
    OnChanging(change);
    history_->Insert(index, text);
    if (keysBuilt_) {
        keys_.insert(keys_.begin() + index, caseKey(text));
        count(keys_[size_t(index)], 1);
    }
    OnChanged(change);
}

void RowModel::remove(int index) {
    if (index < 0 || index >= Count()) return;
    const ListChange change{ListChange::Remove, index};
    OnChanging(change);
    history_->Delete(index);
    if (keysBuilt_) {
        // Counted down first, since the key is read from the slot that the next line erases.
        count(keys_[size_t(index)], -1);
        keys_.erase(keys_.begin() + index);
    }
    OnChanged(change);
}

void RowModel::assign(std::vector<AnsiString> items) {
    const ListChange change{ListChange::Assign, -1};
    OnChanging(change);
    history_->Assign(std::move(items));
    dropKeys();
    OnChanged(change);
}

void RowModel::count(const QString& key, int delta) const {
    auto it = keyCount_.find(key);
    if (it == keyCount_.end()) {
        if (delta > 0) keyCount_.insert(key, delta);
        return;
    }
    *it += delta;
    // A key at zero must leave the hash, because Contains tests for its presence and not its
    // number: of two equal entries, the first removal leaves 1, the second drops the key.
    if (*it <= 0) keyCount_.erase(it);
}

void RowModel::ensureKeys() const {
    if (keysBuilt_) return;
    const int n = Count();
    keys_.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        keys_.push_back(caseKey(Get(i)));
        count(keys_.back(), 1);
    }
    keysBuilt_ = true;
}

void RowModel::dropKeys() {
    keysBuilt_ = false;
    keys_.clear();
    keyCount_.clear();
}

bool RowModel::Contains(const AnsiString& text) const {
    ensureKeys();
    return keyCount_.contains(caseKey(text));
}

int RowModel::IndexOf(const AnsiString& text) const {
    ensureKeys();
    const QString key = caseKey(text);
    // A miss ends here without a scan; only a hit walks keys_ for the first match.
    if (!keyCount_.contains(key)) return -1;
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key) return int(i);
    return -1;
}
