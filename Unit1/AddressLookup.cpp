// The postal-code row fills the address and city rows: on a register in the
// postal-code row and from its 住所を入力 menu item. The two rows' texts are
// set, never registered; their histories stay as they are.
#include "Unit1/TForm1.h"

#include "Platform/Vcl/PassiveTip.h"
#include "Platform/Vcl/TComboBox.h"
#include "Postal/PostalCodes.h"

#include <QMenu>
#include <QToolTip>

namespace {
constexpr int ZipRow = 3, AddressRow = 4, CityRow = 5;
} // namespace

void TForm1::RowRegistered(int i) {
    if (i == ZipRow) FillAddress();
}

void TForm1::AddAddressItem() {
    // Shown for a postal code only; the table is not read to decide that.
    AddRowItem(
        QStringLiteral("Address1"), QStringLiteral("住所を入力(&J)"),
        [this](int i) {
            return i == ZipRow && !PostalCodes::Normalize(row(i).combo->Text()).isEmpty();
        },
        [this](int) { FillAddress(); });
}

void TForm1::FillAddress() {
    TComboBox* zip = row(ZipRow).combo;
    if (zip->Text().trimmed().isEmpty()) return;
    const QList<PostalCodes::Place> places = postalCodes_.Lookup(zip->Text());
    if (places.isEmpty()) {
        // A short note at the row, not a box that would stop the typing.
        const QString note = postalCodes_.Available()
                                 ? QStringLiteral("この郵便番号の住所は見つかりません")
                                 : QStringLiteral("郵便番号のデータがありません");
        ShowPassiveTip(zip->mapToGlobal(QPoint(0, zip->height() / 2)), note, zip, 4000);
        return;
    }
    auto fill = [this](const PostalCodes::Place& p) {
        row(AddressRow).combo->SetText(p.Address());
        row(CityRow).combo->SetText(p.municipality);
    };
    if (places.size() == 1) return fill(places.front());

    // Several town areas: what they share now, the rest from a pick.
    const PostalCodes::Place& first = places.front();
    if (std::all_of(places.begin(), places.end(), [&](const PostalCodes::Place& p) {
            return p.prefecture == first.prefecture && p.municipality == first.municipality;
        }))
        fill({first.prefecture, first.municipality, {}});
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("AddressChoice"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const PostalCodes::Place& p : places)
        connect(menu->addAction(p.Address()), &QAction::triggered, this, [fill, p] { fill(p); });
    TComboBox* address = row(AddressRow).combo;
    menu->popup(address->mapToGlobal(QPoint(0, address->height())));
}

QString TForm1::PostalDataLine() const {
    const QString date = postalCodes_.DataDate();
    return date.isEmpty() ? QStringLiteral("郵便番号データ: なし\r\n")
                          : QStringLiteral("郵便番号データ: 日本郵便 %1\r\n").arg(date);
}
