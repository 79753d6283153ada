#pragma once
#include "Platform/Vcl/TStrings.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <functional>

class TComboBox;

// The item list of a drop-down: a view of a list kept elsewhere (SetSource),
// Windows-932 texts shown decoded. It keeps no copy: whoever changes the list
// tells it before and after each change (Changing, Changed), and what is
// done through it is done to that list. Changing the items leaves the box's
// edit text as it was.
class TComboItems : public QAbstractListModel, public TStrings {
    Q_OBJECT
public:
    explicit TComboItems(TComboBox* box);

    int Count() const override { return items_ ? items_->Count() : 0; }
    AnsiString Get(int index) const override;
    void Insert(int index, const AnsiString& text) override;
    void Delete(int index) override;
    void Clear() override;
    int IndexOf(const AnsiString& text) const override;
    bool Contains(const AnsiString& text) const override;
    using TStrings::Assign;
    void Assign(std::vector<AnsiString> items) override;
    // Shows `list` from now on (nothing for nullptr); the list must outlive
    // the box or be replaced first.
    void SetSource(TStrings* list);
    void Changing(const ListChange& change);
    void Changed(const ListChange& change);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    TComboBox* box_;
    TStrings* items_ = nullptr;
};

// An editable drop-down as the rows need it: no completion, no insertion of
// its own on Enter, eight lines when dropped down; OnClick after the user
// picks an item (mouse or arrow keys), OnKeyPress for every typed character
// (setting it to 0 swallows it), OnEdited for each change of the text that
// is not the list's (typed, pasted, a picked item's, SetText).
class TComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TComboBox(QWidget* parent = nullptr);

    TComboItems* Items() { return items_; }
    const TComboItems* Items() const { return items_; }
    QString Text() const;
    void SetText(const QString& text);
    int ItemIndex() const { return currentIndex(); }
    // Selecting an item also sets the text to it; -1 selects none and keeps
    // the text.
    void SetItemIndex(int index);

    std::function<void()> OnClick;
    std::function<void(QChar& key)> OnKeyPress;
    std::function<void(const QString& text)> OnEdited;

    void showPopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TComboItems;
    // Around a change of the item list: the text stays, and the selection
    // moves the way the list's own change implies.
    void beginChange(const ListChange& change);
    void endChange(const ListChange& change);
    // While the box shows a change of the list or keeps the text: no edit.
    void keepingText(const std::function<void()>& change);
    bool handleKey(QKeyEvent* event, bool popupOpen);
    // After an item is added: an open list grows to show it.
    void fitOpenList(int row);
    // Sets up the drop-down list, which the box builds when it is first
    // touched: at the first opening, not for each of the rows at start-up.
    void prepareList();

    TComboItems* items_;
    QString textBefore_;
    int selectionAfter_ = -1;
    bool wasBlocked_ = false;
    bool keeping_ = false;
    bool listPrepared_ = false;
    bool swallowEnter_ = false;
};
