#pragma once
#include "Platform/Vcl/TStrings.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QHash>
#include <functional>

class TComboBox;

// The item list of a drop-down: Windows-932 texts kept as bytes, shown decoded.
// The texts live in a list of the box's own or in one that the owner keeps
// (SetSource); every change through here is reported by OnChanged.
// Changing the items leaves the box's edit text as it was. Membership tests
// are O(1) so a key press costs the same whatever the history's length.
class TComboItems : public QAbstractListModel, public TStrings {
    Q_OBJECT
public:
    explicit TComboItems(TComboBox* box);

    int Count() const override { return items_->Count(); }
    AnsiString Get(int index) const override;
    void Insert(int index, const AnsiString& text) override;
    void Delete(int index) override;
    void Clear() override;
    int IndexOf(const AnsiString& text) const override;
    using TStrings::Assign;
    void Assign(std::vector<AnsiString> items) override;
    bool ContainsIgnoringCase(const AnsiString& text) const;
    // Shows and edits `list` from now on (the box's own list for nullptr);
    // the list must outlive the box or be replaced first.
    void SetSource(TStrings* list);
    std::function<void()> OnChanged;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void count(const QString& key, int delta) const;
    // The case keys are built at the first test that needs them, not when a
    // long history is loaded, and then kept up to date.
    void ensureKeys() const;

    void changed() const;
    // Runs a change that replaces the whole list.
    void reset(const std::function<void()>& change);

    TComboBox* box_;
    TStringList own_;
    TStrings* items_ = &own_;
    mutable bool keysBuilt_ = false;
    mutable std::vector<QString> keys_;
    mutable QHash<QString, int> keyCount_;
};

// An editable drop-down as the rows need it: no completion, no insertion of
// its own on Enter, eight lines when dropped down; OnClick after the user
// picks an item (mouse or arrow keys), OnKeyPress for every typed character
// (setting it to 0 swallows it).
class TComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TComboBox(QWidget* parent = nullptr);

    TComboItems* Items() { return items_; }
    const TComboItems* Items() const { return items_; }
    QString Text() const;
    void SetText(const QString& text);
    int ItemIndex() const { return currentIndex(); }
    // Selecting an item also sets the text to it; -1 selects none.
    void SetItemIndex(int index);

    std::function<void()> OnClick;
    std::function<void(QChar& key)> OnKeyPress;

    void showPopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TComboItems;
    // Runs a change of the item list, keeping the text and moving the
    // selection the way the list's own change implies.
    void keepingText(int selectionAfter, const std::function<void()>& change);
    bool handleKey(QKeyEvent* event, bool popupOpen);
    // After an item is added: an open list grows to show it.
    void fitOpenList(int row);
    // Sets up the drop-down list, which the box builds when it is first
    // touched: at the first opening, not for each of the rows at start-up.
    void prepareList();

    TComboItems* items_;
    bool listPrepared_ = false;
    bool swallowEnter_ = false;
};
