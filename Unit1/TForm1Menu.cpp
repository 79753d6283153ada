// The main window's pop-up menu: its items and what they do. The items are
// plain data until the menu first opens; the toolkit's menu is built then.
#include "Unit1/TForm1.h"

#include "Platform/System/Clipboard.h"
#include "Platform/Vcl/TApplication.h"
#include "Platform/Vcl/TComboBox.h"
#include "Platform/Vcl/TPanel.h"
#include "Platform/Vcl/TPopupMenu.h"
#include "Unit1/FormatItems.h"
#include "Unit1/SiteLinks.h"
#include "Unit1/Utf8.h"

#include <QDate>
#include <QPushButton>
#include <QUrl>

void TForm1::createPopupMenu() {
    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->SetName(QStringLiteral("PopupMenu1"));
    PopupMenu1->OnPopup = [this] {
        PopupMenu1Popup();
        Formats1Popup();
    };
    TMenuItem* root = PopupMenu1->Items();

    createFormats1(root);

    TMenuItem* site = root->Add(QStringLiteral("Site"), utf8("懸賞サイト集(&P)"));
    for (int s = 0; s < int(std::size(SiteLinks)); ++s) {
        TMenuItem* item = site->Add(utf8(SiteLinks[s].item), utf8(SiteLinks[s].caption));
        item->OnClick = [this, s] { SiteLinkClick(s); };
    }
    TMenuItem* identfy = root->Add(QStringLiteral("Identfy"), utf8("個人情報(&I)"));
    for (int i = 0; i < RowCount; ++i) {
        TMenuItem* item = identfy->Add(utf8(Rows[i].copyItem), utf8(Rows[i].copyCaption));
        item->OnClick = [this, i] { CopyText(i); };
    }
    root->Add(QStringLiteral("About1"), utf8("バージョン情報(&V)"))->OnClick = [this] {
        About1Click();
    };
    root->Add(QStringLiteral("N14"), QStringLiteral("-"));
    Slimbar1 = root->Add(QStringLiteral("Slimbar1"), utf8("ボタンパネルだけを表示する"));
    Slimbar1->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_B));
    Slimbar1->OnClick = [this] { Slimbar1Click(); };
    Listvw1 = root->Add(QStringLiteral("Listvw1"), utf8("リストパネルを表示する"));
    Listvw1->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_L));
    Listvw1->SetEnabled(false);
    Listvw1->OnClick = [this] { Listvw1Click(); };
    root->Add(QStringLiteral("N13"), QStringLiteral("-"));
    TBin1 = root->Add(QStringLiteral("TBin1"), utf8("タスクトレイに入れる"));
    TBin1->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_T));
    TBin1->OnClick = [this] { TBin1Click(); };
    Resize1 = root->Add(QStringLiteral("Resize1"), utf8("元のサイズに戻す(&R)"));
    Resize1->SetEnabled(false);
    Resize1->OnClick = [this] { Resize1Click(); };
    root->Add(QStringLiteral("N15"), QStringLiteral("-"));
    X1 = root->Add(QStringLiteral("X1"), utf8("Pirumの終了(&X)"));
    X1->OnClick = [this] { X1Click(); };

    Panel2->PopupMenu = PopupMenu1;
}

void TForm1::createFormats1(TMenuItem* root) {
    Formats1 = root->Add(QStringLiteral("Formats1"), utf8("形式を選んでコピー(&F)"));
    for (const FormatItem& f : FormatItems) {
        const CopyFormats::Format format = f.format;
        AddRowItem(
            utf8(f.item), utf8(f.caption),
            [this, format](int i) {
                return CopyFormats::Convert(format, rows_[size_t(i)].combo->Text(),
                                            QDate::currentDate())
                    .has_value();
            },
            [this, format](int i) { CopyFormatted(i, format); });
    }
    AddAddressItem();
}

void TForm1::AddRowItem(const QString& name, const QString& caption,
                        std::function<bool(int)> applies, std::function<void(int)> run) {
    TMenuItem* item = Formats1->Add(name, caption);
    item->OnClick = [this, run = std::move(run)] {
        if (popupRow_ >= 0) run(popupRow_);
    };
    rowItems_.push_back({item, std::move(applies)});
}

void TForm1::Formats1Popup() {
    popupRow_ = -1;
    for (int i = 0; i < RowCount; ++i)
        if (PopupMenu1->PopupComponent && PopupMenu1->PopupComponent == rows_[size_t(i)].label)
            popupRow_ = i;
    const bool onText = popupRow_ >= 0 && !rows_[size_t(popupRow_)].combo->Text().isEmpty();
    Formats1->SetEnabled(onText);
    for (const RowItem& r : rowItems_)
        r.item->SetEnabled(onText && r.applies(popupRow_));
}

void TForm1::CopyFormatted(int i, CopyFormats::Format format) {
    const auto text =
        CopyFormats::Convert(format, rows_[size_t(i)].combo->Text(), QDate::currentDate());
    if (!text) return;
    SetClipboardText(*text);
    ShowCopied(i);
}

void TForm1::PopupMenu1Popup() {
    Application->BringToFront();
    Application->ProcessMessages();
}

QString TForm1::SiteAddress(int site) {
    const SiteLink& link = SiteLinks[site];
    if (link.address) return utf8(link.address);
    QString name = utf8(link.caption);
    name = name.left(name.lastIndexOf(QLatin1String("(&")));
    return utf8(SiteSearchPrefix) + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

void TForm1::SiteLinkClick(int site) {
    // The mark says the site was opened: not when no browser could be started.
    if (!Application->OpenUrl(SiteAddress(site))) {
        Application->ShowWarning(
            Application->BoxCaption(),
            QStringLiteral("%1 を開けません: ウェブブラウザーを起動できませんでした。")
                .arg(SiteAddress(site)));
        return;
    }
    PopupMenu1->Find(utf8(SiteLinks[site].item))->SetChecked(true);
}

void TForm1::About1Click() {
    Application->ShowAbout(this, QStringLiteral("Pirum Ver " PIRUM_PRODUCT_VERSION),
                           utf8("懸賞支援ソフトウェア\r\n© 2026 Pirum 開発者一同\r\n") +
                               PostalDataLine(),
                           windowIcon());
}
