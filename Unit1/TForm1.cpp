#include "Unit1/TForm1.h"

#include "IniGT/TIniGT.h"
#include "Platform/Profile/TUpdateGroup.h"
#include "Platform/System/Clipboard.h"
#include "Platform/System/Desktop.h"
#include "Platform/System/DesktopSession.h"
#include "Platform/System/Folders.h"
#include "Platform/System/Log.h"
#include "Platform/Vcl/Icons.h"
#include "Platform/Vcl/PassiveTip.h"
#include "Platform/Vcl/SaveFailureBox.h"
#include "Platform/Vcl/TApplication.h"
#include "Platform/Vcl/TButton.h"
#include "Platform/Vcl/TComboBox.h"
#include "Platform/Vcl/TPanel.h"
#include "Platform/Vcl/TPopupMenu.h"
#include "SysCtrls/TIconTray.h"
#include "SysCtrls/TSingleInstance.h"
#include "Unit1/FormatItems.h"
#include "Unit1/SiteLinks.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>

TForm1* Form1 = nullptr;

namespace {

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The first character of `text` that Windows-932 cannot hold, as
// 「𠮷」(U+20BB7): the code point tells it where the font has no glyph.
QString firstUnstorable(const QString& text) {
    for (int i = 0; i < text.size();) {
        const int n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        if (!Cp932::encode(ch)) {
            const QString code = QString::number(ch.toUcs4().value(0), 16).toUpper();
            return QStringLiteral("「%1」(U+%2)").arg(ch, code.rightJustified(4, u'0'));
        }
        i += n;
    }
    return {};
}

// The row's text as stored; text that cannot be stored is refused, never
// turned into "?".
AnsiString storable(const QString& text) {
    if (auto bytes = Cp932::encode(text)) return *bytes;
    throw Exception(firstUnstorable(text) + QStringLiteral(" は保存できない文字です"));
}

// A full history takes no more: the next start would read no further.
void checkRoom(const TStrings& items) {
    if (items.Count() >= TIniGT::MaxListCount)
        throw Exception(QStringLiteral("履歴は %1 件までです。古い値を削除してから登録してください")
                            .arg(TIniGT::MaxListCount));
}

} // namespace

TForm1::TForm1() : QWidget(nullptr), TComponent(nullptr) {
    Form1 = this;
    setObjectName(QStringLiteral("Form1"));
    SetName(objectName());
    setWindowTitle(QStringLiteral("Pirum"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFont(WindowFont());
    setWindowIcon(LoadXpmIcon(QStringLiteral(":/icons/pirum-32.xpm")));
    move(198, 109);
    setFixedSize(393, 338);

    // Start-up order: controls in placement order, then the non-visual
    // components with their settings, then their after-load hooks in that
    // order, then the creation handler.
    createControls();
    createComponents();
    for (TComponent* c : Components())
        c->Loaded();
    Application->Guard([this] { FormCreate(); });
}

QFont TForm1::WindowFont() {
    QFont font;
    font.setFamilies({u("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("sans-serif")});
    font.setPixelSize(12);
    return font;
}

TForm1::~TForm1() {
    Application->SetTrayAvailable({});
    DestroyComponents();
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::createControls() {
    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(rect());

    Panel2 = new TPanel(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(0, 0, 57, height());
    for (int i = 0; i < RowCount; ++i) {
        auto* b = new TButton(u(Rows[i].caption), Panel2);
        b->setObjectName(QStringLiteral("Button%1_%2").arg(i + 1).arg(u(Rows[i].id)));
        b->setGeometry(0, 24 * i, 57, 25);
        connect(b, &QPushButton::clicked, this,
                [this, i] { Application->Guard([&] { CopyText(i); }); });
        rows_[size_t(i)].label = b;
    }

    Panel3 = new TPanel(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setGeometry(57, 0, width() - 57, height());
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel3->setLineWidth(2);
    Panel3->setAutoFillBackground(true);
    // A fixed background takes a fixed text colour, or a dark colour scheme
    // draws light text on the aqua panel.
    QPalette aqua = Panel3->palette();
    aqua.setColor(QPalette::Window, QColor(0x00, 0xFF, 0xFF));
    aqua.setColor(QPalette::WindowText, Qt::black);
    Panel3->setPalette(aqua);
    QPalette onAqua = aqua;
    for (auto role : {QPalette::Button, QPalette::Light, QPalette::Midlight})
        onAqua.setColor(role, QColor(0x00, 0xFF, 0xFF));
    onAqua.setColor(QPalette::ButtonText, Qt::black);
    Panel3->OnClick = [this] { PopupMenu1Popup(); };

    auto speedButton = [this, &onAqua](int number, const char* caption, int left, int top) {
        auto* b = new QToolButton(Panel3);
        b->setObjectName(QStringLiteral("SpeedButton%1").arg(number));
        b->setText(u(caption));
        b->setAutoRaise(true); // flat
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(left, top, 30, 20);
        b->setPalette(onAqua);
        return b;
    };
    for (int i = 0; i < RowCount; ++i) {
        Row& r = rows_[size_t(i)];
        r.registerButton = speedButton(i + 1, "登録", 274, 2 + 24 * i);
        connect(r.registerButton, &QToolButton::clicked, this, [this, i] {
            Application->Guard([&] {
                RegisterText(i);
                RowRegistered(i);
            });
        });
    }
    for (int i = 0; i < RowCount; ++i) {
        Row& r = rows_[size_t(i)];
        r.deleteButton = speedButton(i + 15, "削除", 304, 2 + 24 * i);
        connect(r.deleteButton, &QToolButton::clicked, this,
                [this, i] { Application->Guard([&] { DeleteSelected(i); }); });
    }
    QWidget* previous = rows_.back().label;
    for (int i : ComboPlacement) {
        auto* c = new TComboBox(Panel3);
        c->setObjectName(QStringLiteral("ComboBox%1").arg(i + 1));
        c->setGeometry(0, 2 + 24 * i, 273, 20);
        c->OnClick = [this, i] { PickItem(i); };
        c->OnKeyPress = [this, i](QChar& key) {
            const bool enter = key == QChar(13);
            EnterKey(i, key);
            if (enter) RowRegistered(i);
        };
        rows_[size_t(i)].combo = c;
        setTabOrder(previous, c);
        previous = c;
    }
    for (int i = 1; i < RowCount; ++i)
        setTabOrder(rows_[size_t(i - 1)].label, rows_[size_t(i)].label);
    setTabOrder(rows_.back().label, rows_[size_t(ComboPlacement[0])].combo);
}

void TForm1::createComponents() {
    SingleInstance1 = new TSingleInstance(this);
    SingleInstance1->SetName(QStringLiteral("SingleInstance1"));
    SingleInstance1->DupInstAction = diActivateFirst;
    SingleInstance1->ErrorMessage = Cp932::encode(u("すでに起動されています")).value();
    SingleInstance1->UniqueName = "Ident4951";

    IniGT1 = new TIniGT(this);
    IniGT1->SetName(QStringLiteral("IniGT1"));
    IniGT1->SetDefaultDir(ddApplication);
    IniGT1->SetFence(fnNone);

    createPopupMenu();

    IconTray1 = new TIconTray(this);
    IconTray1->SetName(QStringLiteral("IconTray1"));
    IconTray1->Icon() = LoadXpmIcon(QStringLiteral(":/icons/pirum-tray-16.xpm"));
    IconTray1->SetHint("Pirum");
    IconTray1->SetRBtnPopupMenu(PopupMenu1);
    IconTray1->OnDblClick = [this](TComponent*) { Resize1Click(); };
    // Hiding into the notification area needs the icon there to come back by.
    Application->SetTrayAvailable([this] { return IconTray1 && IconTray1->Visible(); });
}

void TForm1::createPopupMenu() {
    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->SetName(QStringLiteral("PopupMenu1"));
    PopupMenu1->menu()->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->OnPopup = [this] {
        PopupMenu1Popup();
        Formats1Popup();
    };
    TMenuItem* root = PopupMenu1->Items();

    createFormats1(root);

    TMenuItem* site = root->Add(QStringLiteral("Site"), u("懸賞サイト集(&P)"));
    for (int s = 0; s < int(std::size(SiteLinks)); ++s) {
        TMenuItem* item = site->Add(u(SiteLinks[s].item), u(SiteLinks[s].caption));
        item->OnClick = [this, s] { SiteLinkClick(s); };
    }
    TMenuItem* identfy = root->Add(QStringLiteral("Identfy"), u("個人情報(&I)"));
    for (int i = 0; i < RowCount; ++i) {
        TMenuItem* item = identfy->Add(u(Rows[i].copyItem), u(Rows[i].copyCaption));
        item->OnClick = [this, i] { CopyText(i); };
    }
    root->Add(QStringLiteral("About1"), u("バージョン情報(&V)"))->OnClick = [this] {
        About1Click();
    };
    root->Add(QStringLiteral("N14"), QStringLiteral("-"));
    Slimbar1 = root->Add(QStringLiteral("Slimbar1"), u("ボタンパネルだけを表示する"));
    Slimbar1->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_B));
    Slimbar1->OnClick = [this] { Slimbar1Click(); };
    Listvw1 = root->Add(QStringLiteral("Listvw1"), u("リストパネルを表示する"));
    Listvw1->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_L));
    Listvw1->SetEnabled(false);
    Listvw1->OnClick = [this] { Listvw1Click(); };
    root->Add(QStringLiteral("N13"), QStringLiteral("-"));
    TBin1 = root->Add(QStringLiteral("TBin1"), u("タスクトレイに入れる"));
    TBin1->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_T));
    TBin1->OnClick = [this] { TBin1Click(); };
    Resize1 = root->Add(QStringLiteral("Resize1"), u("元のサイズに戻す(&R)"));
    Resize1->SetEnabled(false);
    Resize1->OnClick = [this] { Resize1Click(); };
    root->Add(QStringLiteral("N15"), QStringLiteral("-"));
    X1 = root->Add(QStringLiteral("X1"), u("Pirumの終了(&X)"));
    X1->OnClick = [this] { X1Click(); };

    Panel2->PopupMenu = PopupMenu1;
}

// ---- Row operations ----

void TForm1::CopyText(int i) {
    SetClipboardText(rows_[size_t(i)].combo->Text());
    ShowCopied(i);
}

void TForm1::ShowCopied(int i) {
    // A tooltip: it takes neither the focus nor a click. With the window
    // hidden it shows at the pointer (the notification-area menu).
    QPushButton* label = rows_[size_t(i)].label;
    const QPoint at = label->isVisible()
                          ? label->mapToGlobal(QPoint(label->width() / 2, label->height() / 2))
                          : QCursor::pos();
    ShowPassiveTip(at, u("コピーしました"), label->isVisible() ? label : nullptr, 1000);
}

void TForm1::RegisterText(int i) {
    TComboBox* c = rows_[size_t(i)].combo;
    const QString text = c->Text();
    if (text.isEmpty()) return;
    const AnsiString bytes = storable(text);
    if (c->Items()->ContainsIgnoringCase(bytes)) return;
    addToHistory(i, bytes);
}

void TForm1::EnterKey(int i, QChar& key) {
    // Only a carriage return on a new, non-empty text is taken (and swallowed).
    if (key != QChar(13)) return;
    TComboBox* c = rows_[size_t(i)].combo;
    const QString text = c->Text();
    if (text.isEmpty()) return;
    const AnsiString bytes = storable(text);
    if (c->Items()->ContainsIgnoringCase(bytes)) return;
    key = QChar(0);
    addToHistory(i, bytes);
}

void TForm1::addToHistory(int i, const AnsiString& bytes) {
    TComboBox* c = rows_[size_t(i)].combo;
    checkRoom(*c->Items());
    c->Items()->Add(bytes);
    // Some characters are kept as others (〜 as ～, ¥ as \): the row shows at
    // once what is kept, and what a copy gives.
    const QString kept = Cp932::decode(bytes);
    if (c->Text() != kept) c->SetText(kept);
    FillReading(i, kept);
}

void TForm1::FillReading(int i, const QString& text) {
    // The two kana rows hold one reading: a value registered in one is
    // offered in the other, where Enter keeps it.
    constexpr int NKana = 1, NHira = 2;
    if (i != NKana && i != NHira) return;
    TComboBox* other = rows_[size_t(i == NKana ? NHira : NKana)].combo;
    if (!other->Text().isEmpty()) return;
    const auto format = i == NKana ? CopyFormats::Format::Hiragana : CopyFormats::Format::Katakana;
    other->SetText(CopyFormats::Convert(format, text, {}).value_or(text));
}

void TForm1::PickItem(int i) {
    TComboBox* c = rows_[size_t(i)].combo;
    const int index = c->ItemIndex();
    if (index <= 0) return;
    const AnsiString s = c->Items()->Get(index);
    c->Items()->Delete(index);
    c->Items()->Insert(0, s);
    c->SetItemIndex(0);
    SetHint(i, c->Text());
}

void TForm1::DeleteSelected(int i) {
    TComboBox* c = rows_[size_t(i)].combo;
    c->Items()->Delete(c->ItemIndex());
    c->SetItemIndex(-1);
    c->SetText(QString());
}

void TForm1::ShowCurrentValue(int i) {
    TComboBox* c = rows_[size_t(i)].combo;
    c->SetItemIndex(-1);
    c->SetText(Cp932::decode(c->Items()->Get(0)));
    SetHint(i, c->Text());
}

void TForm1::SetHint(int i, const QString& hint) {
    Row& r = rows_[size_t(i)];
    r.hint = hint;
    // The tooltip shows the hint up to its first "|"; none when that is empty.
    r.label->setToolTip(hint.left(hint.indexOf(u'|') < 0 ? hint.size() : hint.indexOf(u'|')));
}

// ---- Window operations ----

void TForm1::FormCreate() {
    FFullWidth = Width();
    // The label-button column alone; the frame is the window manager's, and
    // any part of it in the client width would show a strip of the list.
    FSlimWidth = Panel2->width();

    // The settings: position and the fourteen histories, when the file is there.
    if (!Folders::IsFile(IniGT1->FullPath())) return;
    TUpdateGroup group(*IniGT1); // one look at the file for all the reads
    IniGT1->ReadPosition("Form", "Position", *this);
    for (int i = 0; i < RowCount; ++i)
        IniGT1->ReadStrings(Rows[i].section, Rows[i].key, *rows_[size_t(i)].combo->Items());
    group.Commit();
    for (int i = 0; i < RowCount; ++i)
        ShowCurrentValue(i);
    // Said once: the rows start empty and the file is kept as it is.
    const QString problem = IniGT1->ReadProblem();
    if (!problem.isEmpty())
        Application->ShowWarning(
            Application->Title(),
            problem +
                QStringLiteral(
                    "\n履歴は空のまま始まります。このファイルは、確かめずに上書きしません。"));
}

void TForm1::FormClose() {
    // One all-or-nothing save: a failure leaves the file as it was and the
    // histories in memory, and the next close tries the whole save again.
    TUpdateGroup group(*IniGT1);
    // Where the position cannot be known, the stored one stays.
    if (DesktopSession::KnowsWindowPosition()) IniGT1->WritePosition("Form", "Position", *this);
    for (int i = 0; i < RowCount; ++i)
        IniGT1->WriteStrings(Rows[i].section, Rows[i].key, *rows_[size_t(i)].combo->Items());
    group.Commit();
}

void TForm1::SetWidth(int w) {
    setFixedWidth(w);
}

void TForm1::Slimbar1Click() {
    SetWidth(FSlimWidth);
    Slimbar1->SetEnabled(false);
    Listvw1->SetEnabled(true);
}

void TForm1::Listvw1Click() {
    SetWidth(FFullWidth);
    Slimbar1->SetEnabled(true);
    Listvw1->SetEnabled(false);
}

void TForm1::hideIntoTray() {
    // Hidden without a notification-area icon the window could not be brought
    // back: then it is only minimised, and the window manager brings it back.
    if (Application->TrayAvailable()) {
        setVisible(false);
        return;
    }
    qCInfo(lcTray) << "no tray host to bring the window back: minimised instead of hidden";
    minimizing_ = true;
    Application->Minimize();
    minimizing_ = false;
    minimizedForTray_ = true;
}

void TForm1::TBin1Click() {
    hideIntoTray();
    Resize1->SetEnabled(true);
    TBin1->SetEnabled(false);
}

void TForm1::Resize1Click() {
    minimizedForTray_ = false;
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
    Resize1->SetEnabled(false);
    TBin1->SetEnabled(true);
}

void TForm1::WMSysCommand(unsigned command) {
    if (command == SC_MINIMIZE) {
        hideIntoTray();
        Resize1->SetEnabled(true);
    }
    if ((command & 0xFFF0) == SC_MINIMIZE) {
        minimizing_ = true;
        Application->Minimize();
        minimizing_ = false;
    }
}

void TForm1::X1Click() {
    close();
}

void TForm1::EndSession() {
    if (ending_) return; // asked again while ending
    ending_ = true;
    try {
        FormClose();
    } catch (const std::exception& e) {
        // Nobody is there to answer a box; the file stays as it was.
        qWarning("%s", e.what());
    }
    Application->Terminate();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Saved already at the session's end: nothing more to save or ask.
    if (ending_) {
        event->accept();
        return;
    }
    // A failed save asks: try again, back to the window with the data in
    // memory (the default), or quit without saving.
    for (;;) {
        try {
            FormClose();
            break;
        } catch (const Exception& e) {
            const auto choice = SaveFailureBox::Ask(this, Application->Title(), e.Message());
            if (choice == SaveFailureBox::QuitWithoutSaving) break;
            if (choice == SaveFailureBox::Cancel) {
                event->ignore();
                return;
            }
            const auto* unread = dynamic_cast<const EIniWriteError*>(&e);
            if (unread && unread->UnreadFile() &&
                SaveFailureBox::ConfirmOverwrite(this, Application->Title(),
                                                 QFile::decodeName(unread->Path())))
                IniGT1->AllowOverwrite();
        }
    }
    event->accept();
    Application->Terminate();
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const bool wasMinimized =
        static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
    if (!minimizing_ && isMinimized() && !wasMinimized) WMSysCommand(SC_MINIMIZE);
    // Minimised in place of hiding and brought back by the window manager:
    // the window is shown again, and the items say so.
    if (wasMinimized && !isMinimized() && minimizedForTray_) {
        minimizedForTray_ = false;
        Resize1->SetEnabled(false);
        TBin1->SetEnabled(true);
    }
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Panel1->setGeometry(rect());
    Panel2->setGeometry(0, 0, 57, height());
    Panel3->setGeometry(57, 0, std::max(0, width() - 57), height());
}

// ---- Pop-up menu ----

void TForm1::createFormats1(TMenuItem* root) {
    Formats1 = root->Add(QStringLiteral("Formats1"), u("形式を選んでコピー(&F)"));
    for (const FormatItem& f : FormatItems) {
        const CopyFormats::Format format = f.format;
        AddRowItem(
            u(f.item), u(f.caption),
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
    if (link.address) return u(link.address);
    QString name = u(link.caption);
    name = name.left(name.lastIndexOf(QLatin1String("(&")));
    return u(SiteSearchPrefix) + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

void TForm1::SiteLinkClick(int site) {
    Desktop::OpenUrl(SiteAddress(site));
    PopupMenu1->Find(u(SiteLinks[site].item))->SetChecked(true);
}

void TForm1::About1Click() {
    Desktop::ShowAbout(this, QStringLiteral("Pirum Ver " PIRUM_PRODUCT_VERSION),
                       u("懸賞支援ソフトウェア\r\nCopyright (C) 2026 the Pirum developers\r\n") +
                           PostalDataLine(),
                       windowIcon());
}
