// The main window's pop-up menu: its items and what they do. The items are
// plain data until the menu first opens; the toolkit's menu is built then.
#include "Unit1/TForm1.h"

#include "IniGT/TIniGT.h"
#include "Platform/Vcl/TApplication.h"
#include "Platform/Vcl/TComboBox.h"
#include "Platform/Vcl/TPanel.h"
#include "Platform/Vcl/TPopupMenu.h"
#include "Unit1/FormatItems.h"
#include "Unit1/SiteLinks.h"
#include "Unit1/Utf8.h"

#include <QDate>
#include <QMenu>
#include <QPushButton>
#include <QUrl>
#include <string_view>

// Builds the items once; the order of the calls on the root item is their order in the menu. Items
// whose state changes later are kept in members. FormatItems, SiteLinks and Rows are tables, so a
// new entry there gets its item without a change here.
void TForm1::createPopupMenu() {
    popupMenu1_ = new TPopupMenu(this);
    PopupMenu1->SetName(QStringLiteral("PopupMenu1"));
    // Runs at each opening. Formats1Popup must come before any click, as it finds the row the
    // format items work on. The fill item is set anew since a browser may have come or gone, and
    // browserFill_ must exist by then.
    PopupMenu1->OnPopup = [this] {
        PopupMenu1Popup();
        Formats1Popup();
        FillPage1->SetEnabled(browserFill_->CanFillPage());
    };
    TMenuItem* root = PopupMenu1->Items();

    createFormats1(root);

    TMenuItem* site = root->Add(QStringLiteral("Site"), utf8("懸賞サイト集(&P)"));
    for (int s = 0; s < int(std::size(SiteLinks)); ++s) {
        // The item name is also the key by which SiteLinkClick finds this item again to tick it,
        // so names in SiteLinks must differ from one another.
        TMenuItem* item = site->Add(utf8(SiteLinks[s].item), utf8(SiteLinks[s].caption));
        item->OnClick = [this, s] { SiteLinkClick(s); };
    }
    TMenuItem* identfy = root->Add(QStringLiteral("Identfy"), utf8("個人情報(&I)"));
    for (int i = 0; i < RowCount; ++i) {
        TMenuItem* item = identfy->Add(utf8(Rows[i].copyItem), utf8(Rows[i].copyCaption));
        item->OnClick = [this, i] { CopyText(i); };
    }
    createFillPage1(root);
    createUsers1(root);
    root->Add(QStringLiteral("EntryLog1"), utf8("応募記録(&L)…"))->OnClick = [this] {
        EntryLog1Click();
    };
    root->Add(QStringLiteral("About1"), utf8("バージョン情報(&V)"))->OnClick = [this] {
        About1Click();
    };
    createPasteItems(root);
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

// The separator N17 stands between the users' items above it and the three fixed commands.
void TForm1::createUsers1(TMenuItem* root) {
    // The users' items come first, one per user (showUser).
    Users1 = root->Add(QStringLiteral("Users1"), utf8("使う人(&U)"));
    Users1->Add(QStringLiteral("N17"), QStringLiteral("-"));
    AddUser1 = Users1->Add(QStringLiteral("AddUser1"), utf8("追加(&A)…"));
    AddUser1->OnClick = [this] { AddUser1Click(); };
    RenameUser1 = Users1->Add(QStringLiteral("RenameUser1"), utf8("名前の変更(&N)…"));
    RenameUser1->OnClick = [this] { RenameUser1Click(); };
    DeleteUser1 = Users1->Add(QStringLiteral("DeleteUser1"), utf8("削除(&D)…"));
    DeleteUser1->OnClick = [this] { DeleteUser1Click(); };
}

void TForm1::createPasteItems(TMenuItem* root) {
    root->Add(QStringLiteral("N16"), QStringLiteral("-"));
    PasteOnClick1 = root->Add(QStringLiteral("PasteOnClick1"), utf8("クリックで貼り付け(&C)"));
    // The handlers below store Checked() as the new setting, so they count on the tick having
    // flipped before OnClick runs.
    PasteOnClick1->SetAutoCheck(true);
    // A changed option is saved as a changed row is, a moment later.
    PasteOnClick1->OnClick = [this] {
        // The Tab option only means something while a click pastes. Greying it leaves its tick and
        // its stored value alone, so both are back when pasting is turned on again.
        TabAfterPaste1->SetEnabled(PasteOnClick1->Checked());
        session_.Options().SetPasteOnClick(PasteOnClick1->Checked());
    };
    TabAfterPaste1 = root->Add(QStringLiteral("TabAfterPaste1"), utf8("貼り付けの後にTab(&B)"));
    TabAfterPaste1->SetAutoCheck(true);
    TabAfterPaste1->SetEnabled(false);
    TabAfterPaste1->OnClick = [this] {
        session_.Options().SetTabAfterPaste(TabAfterPaste1->Checked());
    };
    KeepOffClipboard1 =
        root->Add(QStringLiteral("KeepOffClipboard1"), utf8("クリップボードに残さない(&K)"));
    KeepOffClipboard1->SetAutoCheck(true);
    KeepOffClipboard1->SetChecked(true);
    KeepOffClipboard1->OnClick = [this] {
        session_.Options().SetKeepOffClipboard(KeepOffClipboard1->Checked());
    };
    BrowserFill1 = root->Add(QStringLiteral("BrowserFill1"), utf8("ブラウザーから入力(&M)"));
    BrowserFill1->SetAutoCheck(true);
    BrowserFill1->SetChecked(true);
    BrowserFill1->OnClick = [this] {
        browserFill_->SetEnabled(BrowserFill1->Checked());
        // At start-up the manifests are installed only if the setting is on, so turning it on
        // later has to install them here. Turning it off leaves the installed ones in place.
        if (BrowserFill1->Checked()) installBrowserManifests();
        session_.Browser().SetFill(BrowserFill1->Checked());
    };
}

// Carries the stored settings into the ticks, replacing the defaults set when the items were made.
// Both the menu and browserFill_ must exist first. Greying the Tab item follows the same rule as
// the click on PasteOnClick1.
void TForm1::showPasteOptions() {
    const PasteOptions& options = session_.Options();
    PasteOnClick1->SetChecked(options.PasteOnClick());
    TabAfterPaste1->SetChecked(options.TabAfterPaste());
    TabAfterPaste1->SetEnabled(options.PasteOnClick());
    KeepOffClipboard1->SetChecked(options.KeepOffClipboard());
    BrowserFill1->SetChecked(session_.Browser().Fill());
    browserFill_->SetEnabled(session_.Browser().Fill());
}

// Each item gets three functions that all ask FormatItemText, so the greyed state, the preview and
// the copied text can't disagree. They hold a reference to the table's entry, not a copy, so
// FormatItems has to outlive the menu.
void TForm1::createFormats1(TMenuItem* root) {
    Formats1 = root->Add(QStringLiteral("Formats1"), utf8("形式を選んでコピー(&F)"));
    for (const FormatItem& f : FormatItems) {
        if (f.caption == std::string_view("-")) {
            Formats1->Add(utf8(f.item), QStringLiteral("-"));
            continue;
        }
        AddRowItem(
            utf8(f.item), utf8(f.caption),
            [this, &f](int i) { return FormatItemText(i, f).has_value(); },
            [this, &f](int i) {
                // Worked out again at the click, not taken from the preview. With no result the
                // clipboard keeps what it had and no copied note shows.
                if (const auto text = FormatItemText(i, f)) {
                    PutOnClipboard(*text);
                    ShowCopied(i);
                }
            },
            [this, &f](int i) { return FormatItemText(i, f).value_or(QString()); });
    }
    AddFillAddressMenuItem();
}

// Gives the text an item would copy from row i, or nothing when the item doesn't suit that row,
// which greys it.
std::optional<QString> TForm1::FormatItemText(int i, const FormatItem& f) {
    const QString text = data_.Row(i).Text();
    // The postal code's names split the address row's text where they fit.
    const auto parts = [&] {
        // Only the address row is split with the places of the postal code row; any other row gets
        // an empty list. The lookup and split run only when parts() is called, so plain
        // conversions don't pay for them.
        const auto known = i == RowIndex(RowId::Address)
                               ? postalCodes_.Lookup(data_.Row(RowIndex(RowId::Zip)).Text())
                               : QList<PostalCodes::Place>();
        return AddressParts::Split(text, known, &postalCodes_);
    };
    // Entries without an address part convert the whole row. A municipality found in the split is
    // what marks the text as an address.
    if (!f.addressPart) {
        // An address without its dashes is another address: 3-2-11 is not 32-11.
        if ((f.format == CopyFormats::Format::NoSeparators ||
             f.format == CopyFormats::Format::HalfwidthNoSeparators) &&
            !parts().municipality.isEmpty())
            return std::nullopt;
        return CopyFormats::Convert(f.format, text, QDate::currentDate());
    }
    const QString part = parts().*f.addressPart;
    // A part equal to the whole text would only repeat a plain copy, so it isn't offered. Trimming
    // keeps spaces at the ends from making the two look different.
    if (part.isEmpty() || part == text.trimmed()) return std::nullopt;
    return part;
}

// Formats1 must already exist. The row isn't fixed here: run gets popupRow_ as it stands at the
// click, so one item serves all rows.
void TForm1::AddRowItem(const QString& name, const QString& caption,
                        std::function<bool(int)> applies, std::function<void(int)> run,
                        std::function<QString(int)> preview) {
    TMenuItem* item = Formats1->Add(name, caption);
    item->OnClick = [this, run = std::move(run)] {
        // popupRow_ is -1 when the menu was opened somewhere other than on a row's label.
        if (popupRow_ >= 0) run(popupRow_);
    };
    // The plain caption is kept because Formats1Popup rewrites the item's caption at each opening;
    // building on the shown one would pile up previews.
    rowItems_.push_back({item, caption, std::move(applies), std::move(preview)});
}

namespace {
// A preview fits the menu's shortcut column: one line, at most this many
// characters, its "&" shown as itself.
constexpr qsizetype PreviewLength = 24;

QString previewText(QString text) {
    // A tab would start another column in the menu and a line break would spoil the single line,
    // so each becomes a space.
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    // 24 characters stay whole. Of 30, the first 23 stay and the ellipsis makes 24; if the 23rd is
    // a high surrogate, 22 stay.
    if (text.size() > PreviewLength) {
        // Never between the halves of a character beyond the BMP (𠮷, emoji).
        qsizetype cut = PreviewLength - 1;
        if (text.at(cut - 1).isHighSurrogate()) --cut;
        text = text.left(cut) + u'…';
    }
    // Doubled after the cut, so a pair is never split and the extra sign doesn't count towards the
    // length: "A&B" becomes "A&&B".
    return text.replace(u'&', QLatin1String("&&"));
}
} // namespace

void TForm1::Formats1Popup() {
    // Cleared first, so that a menu opened elsewhere can't act on the row of an earlier opening.
    popupRow_ = -1;
    for (int i = 0; i < RowCount; ++i)
        if (PopupMenu1->PopupComponent && PopupMenu1->PopupComponent == rows_[size_t(i)].label)
            popupRow_ = i;
    const bool onText = popupRow_ >= 0 && !data_.Row(popupRow_).Text().isEmpty();
    Formats1->SetEnabled(onText);
    // A fixed-pitch font, in which full-width digits and letters show twice
    // as wide as half-width ones: in the window's proportional font they look
    // alike, and the previews would not tell them apart.
    QMenu* submenu = Formats1->ensureSubMenu();
    // setFixedPitch below makes this test fail at later openings, so the font is set only once.
    if (!submenu->font().fixedPitch()) {
        QFont font = WindowFont();
        font.setFamilies({QString::fromUtf8("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                          QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP"),
                          QStringLiteral("monospace")});
        font.setFixedPitch(true);
        submenu->setFont(font);
    }
    for (const RowItem& r : rowItems_) {
        // onText is tested first, so applies never gets row -1 or an empty row.
        const bool applies = onText && r.applies(popupRow_);
        r.item->SetEnabled(applies);
        // What the item would copy, beside its caption, so that a wrong width
        // or split shows before it is pasted.
        r.item->SetCaption(applies && r.preview
                               ? r.caption + u'\t' + previewText(r.preview(popupRow_))
                               : r.caption);
    }
}

void TForm1::CopyFormatted(int i, CopyFormats::Format format) {
    const auto text = CopyFormats::Convert(format, data_.Row(i).Text(), QDate::currentDate());
    if (!text) return;
    PutOnClipboard(*text);
    ShowCopied(i);
}

void TForm1::PopupMenu1Popup() {
    // The window is not brought forward: the focus stays in the window the
    // user is typing in, where a copy from the menu is pasted.
    Application->ProcessMessages();
}

QString TForm1::SiteAddress(int site) {
    const SiteLink& link = SiteLinks[site];
    if (link.address) return utf8(link.address);
    QString name = utf8(link.caption);
    // Cuts the access key off the caption: "名前(&A)" is searched as "名前". Without one, lastIndexOf
    // gives -1 and left(-1) keeps the whole caption.
    name = name.left(name.lastIndexOf(QLatin1String("(&")));
    // Encoding keeps spaces, "&" and Japanese characters from breaking the address; the result is
    // plain ASCII, so fromLatin1 loses nothing.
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
