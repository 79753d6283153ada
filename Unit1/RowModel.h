#pragma once
#include "Base/Text.h"
#include "Platform/Vcl/TStrings.h"
#include "Unit1/Listeners.h"

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

// One row of the person shown: the history it shows (entry 0 the row's
// current value; the list itself is the person's, in EntryData) and the
// text in its box, which is no part of the data until it is registered.
// Every change of the row goes through here, whoever makes it (the user in
// the box, a conversion, the postal look-up), and its listeners hear of it:
// the box that shows the row, the data's count of changes.
class RowModel {
public:
    RowModel();
    RowModel(const RowModel&) = delete;
    RowModel& operator=(const RowModel&) = delete;

    // The list shown; a change made through Items() is the row's like any other.
    const TStrings& List() const { return entries_; }
    TStrings& Items() { return entries_; }
    int Count() const { return history_->Count(); }
    AnsiString Get(int index) const { return history_->Get(index); }
    const QString& Text() const { return text_; }

    // What the user types, or what a fill puts into the box.
    void SetText(const QString& text);
    // The text to register, as the file stores it; nothing when there is
    // nothing to register (no text, or the list has it already, letter case
    // aside). Throws why when the text cannot be stored.
    std::optional<AnsiString> Registrable(bool unicodeFile) const;
    // The text becomes entry 0, and the row shows it as it is kept (〜 as ～).
    // False when there was nothing to register; throws when it is refused or
    // the history is full.
    bool Register(bool unicodeFile);
    // Entry `index` becomes the text and comes to the front; true when it
    // moved (an older one).
    bool Pick(int index);
    // Entry `index` goes (none for -1), and the text with it.
    void Delete(int index);
    // The text is entry 0 again, or empty for an empty list.
    void ShowCurrent();
    // Whether the list holds `text`, letter case aside, and where first: a
    // key press costs the same however long the history is.
    bool Contains(const AnsiString& text) const;
    int IndexOf(const AnsiString& text) const;

    // Shows `history` (another person's) from now on, its entry 0 as the
    // text; nullptr for a list of the row's own. No change of the data.
    void Show(TStringList* history);

    // Each change of the list, before it is made and after; the box shows
    // what the list holds at any moment between.
    Listeners<const ListChange&> OnChanging;
    Listeners<const ListChange&> OnChanged;
    // After the text changed.
    Listeners<> OnText;

private:
    // The list as the rules and the box see it: every change goes through
    // the row.
    class Entries final : public TStrings {
    public:
        explicit Entries(RowModel& row) : row_(row) {}
        int Count() const override { return row_.Count(); }
        AnsiString Get(int index) const override { return row_.Get(index); }
        void Insert(int index, const AnsiString& text) override { row_.insert(index, text); }
        void Delete(int index) override { row_.remove(index); }
        void Clear() override { row_.assign({}); }
        int IndexOf(const AnsiString& text) const override { return row_.IndexOf(text); }
        bool Contains(const AnsiString& text) const override { return row_.Contains(text); }
        using TStrings::Assign;
        void Assign(std::vector<AnsiString> items) override { row_.assign(std::move(items)); }

    private:
        RowModel& row_;
    };

    void insert(int index, const AnsiString& text);
    void remove(int index);
    void assign(std::vector<AnsiString> items);
    void count(const QString& key, int delta) const;
    // The case keys are built at the first test that needs them, not when a
    // long history is loaded, and then kept up to date.
    void ensureKeys() const;
    void dropKeys();

    TStringList own_;
    TStringList* history_ = &own_;
    Entries entries_{*this};
    QString text_;
    mutable bool keysBuilt_ = false;
    mutable std::vector<QString> keys_;
    mutable QHash<QString, int> keyCount_;
};
