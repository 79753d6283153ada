#pragma once
#include "Base/Text.h"

#include <QList>
#include <iterator>
#include <utility>
#include <vector>

// An ordered list of texts. Item access out of range gives the empty text and
// Delete(-1) removes nothing, as the row operations rely on.
class TStrings {
public:
    virtual ~TStrings() = default;

    virtual int Count() const = 0;
    virtual AnsiString Get(int index) const = 0;
    virtual void Insert(int index, const AnsiString& text) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;

    void Add(const AnsiString& text) { Insert(Count(), text); }
    AnsiString operator[](int index) const { return Get(index); }

    // The first index whose text equals `text` ignoring case (Text.h), or -1.
    virtual int IndexOf(const AnsiString& text) const;
    // Whether some text equals `text` ignoring case; a list that keeps an
    // index answers without a look at each item.
    virtual bool Contains(const AnsiString& text) const { return IndexOf(text) >= 0; }

    // Replaces all items by copies of the other list's, in order.
    virtual void Assign(const TStrings& other);
    // Same, from plain values (moved in when the caller is done with them).
    virtual void Assign(std::vector<AnsiString> items);

    std::vector<AnsiString> ToVector() const;
};

// A change of a list as a view that shows it hears of it: an entry inserted
// at or removed from `index`, the whole list replaced (Assign), or another
// list shown in its place (Show, no change of the data).
struct ListChange {
    enum Kind { Insert, Remove, Assign, Show };
    Kind kind = Assign;
    int index = -1;
};

// Copies share their items until either is changed: a save can take the
// lists as they are and write them on another thread while the rows go on.
class TStringList : public TStrings {
public:
    TStringList() = default;
    TStringList(std::initializer_list<AnsiString> items) : items_(items) {}

    int Count() const override { return int(items_.size()); }
    AnsiString Get(int index) const override;
    void Insert(int index, const AnsiString& text) override;
    void Delete(int index) override;
    void Clear() override { items_.clear(); }
    using TStrings::Assign;
    void Assign(std::vector<AnsiString> items) override {
        items_ = QList<AnsiString>(std::make_move_iterator(items.begin()),
                                   std::make_move_iterator(items.end()));
    }

private:
    QList<AnsiString> items_;
};
