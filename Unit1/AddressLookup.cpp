// The postal-code row fills the address and city rows: on a register in the
// postal-code row, a pick from its list, and from its 住所を入力 menu item.
// The two rows' texts are set, never registered; their histories stay as
// they are.
#include "Unit1/TForm1.h"

#include "Platform/Vcl/PassiveTip.h"
#include "Platform/Vcl/TComboBox.h"
#include "Postal/PostalCodes.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>

#include <functional>

namespace {

// Enter on the list of town areas picks its row and goes no further: the
// list hands keys on to the box, which would take Enter as a register.
class PickOnEnter : public QObject {
public:
    PickOnEnter(QCompleter* list, std::function<void(const QString&)> pick)
        : QObject(list), list_(list), pick_(std::move(pick)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        const QModelIndex current = list_->popup()->currentIndex();
        list_->popup()->hide();
        if (current.isValid()) pick_(current.data().toString());
        return true;
    }

private:
    QCompleter* list_;
    std::function<void(const QString&)> pick_;
};
} // namespace

void TForm1::FillAddressFromRow(int i) {
    if (i == RowIndex(RowId::Zip)) FillAddress();
}

void TForm1::AddFillAddressMenuItem() {
    // Shown for a postal code only; the table is not read to decide that.
    AddRowItem(
        QStringLiteral("Address1"), QStringLiteral("住所を入力(&J)"),
        [this](int i) {
            return i == RowIndex(RowId::Zip) &&
                   !PostalCodes::Normalize(data_.Row(i).Text()).isEmpty();
        },
        [this](int) { FillAddress(); });
}

void TForm1::DropTownList() {
    QLineEdit* edit = row(RowId::Address).combo->lineEdit();
    if (QCompleter* old = edit->completer()) {
        edit->setCompleter(nullptr);
        old->deleteLater();
    }
}

void TForm1::FillAddress() {
    const QString code = data_.Row(RowIndex(RowId::Zip)).Text();
    if (code.trimmed().isEmpty()) return;
    const QList<PostalCodes::Place> places = postalCodes_.Lookup(code);
    TComboBox* zip = row(RowId::Zip).combo;
    if (places.isEmpty()) {
        // A short note at the row, not a box that would stop the typing.
        const QString note = postalCodes_.Available()
                                 ? QStringLiteral("この郵便番号の住所は見つかりません")
                                 : QStringLiteral("郵便番号のデータがありません");
        ShowPassiveTip(zip->mapToGlobal(QPoint(0, zip->height() / 2)), note, zip, 4000);
        return;
    }
    TComboBox* address = row(RowId::Address).combo;
    // Into the rows' text; the boxes show it.
    auto fill = [this](const PostalCodes::Place& p) {
        data_.Row(RowIndex(RowId::Address)).SetText(p.Address());
        data_.Row(RowIndex(RowId::City)).SetText(p.municipality);
    };
    DropTownList();
    if (places.size() == 1) return fill(places.front());

    // Several town areas: what they share now, the rest from a short list at
    // the address row that narrows as the user types on.
    QStringList choices;
    for (const PostalCodes::Place& p : places)
        choices << p.Address();
    QString shared = choices.front();
    for (const QString& c : choices)
        while (!c.startsWith(shared))
            shared.chop(1);
    if (!shared.isEmpty() && shared.back().isHighSurrogate()) shared.chop(1);
    data_.Row(RowIndex(RowId::Address)).SetText(shared);
    const PostalCodes::Place& first = places.front();
    if (std::all_of(places.begin(), places.end(), [&](const PostalCodes::Place& p) {
            return p.prefecture == first.prefecture && p.municipality == first.municipality;
        }))
        data_.Row(RowIndex(RowId::City)).SetText(first.municipality);

    auto* list = new QCompleter(choices, address);
    list->setObjectName(QStringLiteral("AddressChoice"));
    list->setCompletionMode(QCompleter::PopupCompletion);
    list->setFilterMode(Qt::MatchContains);
    list->setCaseSensitivity(Qt::CaseInsensitive);
    list->setMaxVisibleItems(15);
    list->popup()->setFont(address->font());
    auto pick = [list, address, places, choices, fill](const QString& text) {
        const qsizetype i = choices.indexOf(text);
        if (i < 0) return;
        fill(places.at(i));
        // Picked: the row completes nothing any more.
        if (address->lineEdit()->completer() == list) address->lineEdit()->setCompleter(nullptr);
        list->deleteLater();
    };
    connect(list, qOverload<const QString&>(&QCompleter::activated), this, pick);
    list->popup()->installEventFilter(new PickOnEnter(list, pick));
    address->lineEdit()->setCompleter(list);
    address->setFocus();
    list->setCompletionPrefix(shared);
    list->complete();
}

QString TForm1::PostalDataLine() const {
    const QString date = postalCodes_.DataDate();
    return date.isEmpty() ? QStringLiteral("郵便番号データ: なし\r\n")
                          : QStringLiteral("郵便番号データ: 日本郵便 %1\r\n").arg(date);
}
