#include "Platform/Vcl/TComboBox.h"

#include "Platform/Vcl/TApplication.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QStyle>
#include <QValidator>
#include <limits>
#include <utility>

namespace {

// A row holds one line: each line break that comes in (typed, pasted,
// dropped or committed by an input method) becomes one space at once, so
// what the row shows is what is kept and copied.
class OneLineValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (input[i] != u'\r' && input[i] != u'\n') continue;
            const bool crlf = input[i] == u'\r' && i + 1 < input.size() && input[i + 1] == u'\n';
            input[i] = u' ';
            if (crlf) {
                input.remove(i + 1, 1);
                if (pos > i + 1) --pos;
            }
        }
        return Acceptable;
    }
};

// The box builds a completer over its items for a line edit that comes
// without one, only for it to be taken off again (no completion). One
// completer that no box keeps stands in for all of them: the fourteen rows
// make none of their own at start-up.
QCompleter* standInCompleter() {
    static QPointer<QCompleter> completer;
    if (!completer) completer = new QCompleter(QCoreApplication::instance());
    return completer;
}

} // namespace

TComboItems::TComboItems(TComboBox* box) : QAbstractListModel(box), box_(box) {}

AnsiString TComboItems::Get(int index) const {
    return items_ ? items_->Get(index) : AnsiString();
}

void TComboItems::Insert(int index, const AnsiString& text) {
    if (!items_) throw Exception(QStringLiteral("行を挿入できません"));
    items_->Insert(index, text);
}

void TComboItems::Delete(int index) {
    if (items_) items_->Delete(index);
}

void TComboItems::Clear() {
    if (items_) items_->Clear();
}

void TComboItems::Assign(std::vector<AnsiString> items) {
    if (items_) items_->Assign(std::move(items));
}

int TComboItems::IndexOf(const AnsiString& text) const {
    return items_ ? items_->IndexOf(text) : -1;
}

bool TComboItems::Contains(const AnsiString& text) const {
    return items_ && items_->Contains(text);
}

void TComboItems::SetSource(TStrings* list) {
    const ListChange change{ListChange::Show, -1};
    Changing(change);
    items_ = list;
    Changed(change);
}

void TComboItems::Changing(const ListChange& change) {
    box_->beginChange(change);
    switch (change.kind) {
    case ListChange::Insert:
        beginInsertRows({}, change.index, change.index);
        break;
    case ListChange::Remove:
        beginRemoveRows({}, change.index, change.index);
        break;
    case ListChange::Assign:
    case ListChange::Show:
        beginResetModel();
        break;
    }
}

void TComboItems::Changed(const ListChange& change) {
    switch (change.kind) {
    case ListChange::Insert:
        endInsertRows();
        break;
    case ListChange::Remove:
        endRemoveRows();
        break;
    case ListChange::Assign:
    case ListChange::Show:
        endResetModel();
        break;
    }
    box_->endChange(change);
}

int TComboItems::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

QVariant TComboItems::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return Cp932::decode(items_->Get(index.row()));
    if (role == Qt::ToolTipRole) {
        // The whole value, for one too long for the list's width.
        const QString text = Cp932::decode(items_->Get(index.row()));
        const QAbstractItemView* list = box_->view();
        const int margins =
            2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
        if (list->fontMetrics().horizontalAdvance(text) + margins > list->viewport()->width())
            return text;
    }
    return {};
}

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent) {
    items_ = new TComboItems(this);
    setModel(items_);
    auto* edit = new QLineEdit(this);
    edit->setCompleter(standInCompleter());
    edit->setMaxLength(std::numeric_limits<int>::max()); // values of any length, never cut
    edit->setValidator(new OneLineValidator(edit));
    setLineEdit(edit);
    setCompleter(nullptr); // no completion; the stand-in is free for the next box
    // The box would select an item equal to its text when editing ends (focus
    // leaves it): only the user's own picks select.
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    setDuplicatesEnabled(true);
    setCurrentIndex(-1);
    connect(this, &QComboBox::activated, this, [this](int) {
        if (OnClick) Application->Guard(OnClick);
    });
    // What the box shows is what its owner keeps: each change that is not
    // the box keeping its text through a change of the list goes there.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!keeping_ && OnEdited) OnEdited(text);
    });
}

QString TComboBox::Text() const {
    return lineEdit()->text();
}

void TComboBox::SetText(const QString& text) {
    lineEdit()->setText(text);
}

void TComboBox::SetItemIndex(int index) {
    if (index < 0) {
        keepingText([&] { setCurrentIndex(-1); });
        return;
    }
    setCurrentIndex(index < Items()->Count() ? index : -1);
    lineEdit()->setText(itemText(index));
}

void TComboBox::keepingText(const std::function<void()>& change) {
    const QString text = Text();
    const bool keeping = std::exchange(keeping_, true);
    change();
    if (Text() != text) lineEdit()->setText(text);
    keeping_ = keeping;
}

void TComboBox::beginChange(const ListChange& change) {
    const int cur = currentIndex();
    switch (change.kind) {
    case ListChange::Insert:
        selectionAfter_ = cur >= change.index ? cur + 1 : cur;
        break;
    case ListChange::Remove:
        selectionAfter_ = cur == change.index ? -1 : cur > change.index ? cur - 1 : cur;
        break;
    case ListChange::Assign:
    case ListChange::Show:
        selectionAfter_ = -1;
        break;
    }
    textBefore_ = Text();
    keeping_ = true;
    wasBlocked_ = blockSignals(true);
}

void TComboBox::endChange(const ListChange& change) {
    if (currentIndex() != selectionAfter_) setCurrentIndex(selectionAfter_);
    if (Text() != textBefore_) lineEdit()->setText(textBefore_);
    blockSignals(wasBlocked_);
    keeping_ = false;
    if (change.kind == ListChange::Insert) fitOpenList(change.index);
}

bool TComboBox::handleKey(QKeyEvent* event, bool popupOpen) {
    if (!OnKeyPress || event->text().isEmpty()) return false;
    QChar key = event->text().front();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) key = QChar(13);
    bool ok = Application->Guard([&] { OnKeyPress(key); });
    if (!ok || key.isNull()) return true;
    // A carriage return that goes on closes an open list (picking its current
    // row); in the edit field it does nothing, in particular no selection.
    if (key == QChar(13)) return !popupOpen;
    return false;
}

void TComboBox::prepareList() {
    if (listPrepared_) return;
    listPrepared_ = true;
    // Sizing to the contents would measure every item of a long history.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (auto* list = qobject_cast<QListView*>(view())) list->setUniformItemSizes(true);
}

void TComboBox::showPopup() {
    prepareList();
    QComboBox::showPopup();
    // Ahead of the list's own filter, which would take Enter as a pick.
    view()->removeEventFilter(this);
    view()->installEventFilter(this);
}

void TComboBox::fitOpenList(int row) {
    if (!listPrepared_ || !view()->isVisible()) return;
    // The open list takes its new height, up to its eight lines, and shows the row.
    QComboBox::showPopup();
    view()->scrollTo(items_->index(row));
}

bool TComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (listPrepared_ && watched == view()) {
        // With the list open, Enter reaches the list first as a shortcut
        // override, which the list takes as a pick; an Enter that registers
        // must stop there, and its key press with it.
        const bool isKey =
            event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
        auto* key = isKey ? static_cast<QKeyEvent*>(event) : nullptr;
        const bool enter = key && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
        if (enter && event->type() == QEvent::ShortcutOverride) {
            swallowEnter_ = handleKey(key, true);
            if (swallowEnter_) return true;
        } else if (enter && swallowEnter_) {
            swallowEnter_ = false;
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void TComboBox::keyPressEvent(QKeyEvent* event) {
    if (handleKey(event, false)) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}
