#include "Unit1/TForm1.h"

#include "IniGT/TIniGT.h"
#include "Platform/System/Log.h"
#include "Platform/Vcl/Icons.h"
#include "Platform/Vcl/SaveFailureBox.h"
#include "Platform/Vcl/TApplication.h"
#include "Platform/Vcl/TButton.h"
#include "Platform/Vcl/TComboBox.h"
#include "Platform/Vcl/TPanel.h"
#include "Platform/Vcl/TPopupMenu.h"
#include "SysCtrls/TSingleInstance.h"
#include "Unit1/DiskChange.h"
#include "Unit1/EntryLog.h"
#include "Unit1/EntryLogWindow.h"
#include "Unit1/Utf8.h"
#include "Unit1/WindowFont.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

TForm1::TForm1() : QWidget(nullptr), TComponent(nullptr) {
    setObjectName(QStringLiteral("Form1"));
    SetName(objectName());
    setWindowTitle(QStringLiteral("Pirum"));
    Application->SetBoxCaption(windowTitle());
    // The title bar asks for close alone: the size is fixed, so no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFont(WindowFont());
    // Menus are windows of their own and would take the desktop's font, with
    // the kana from another font than the Latin beside them.
    QApplication::setFont(WindowFont(), "QMenu");
    setWindowIcon(LoadXpmIcon(QStringLiteral(":/icons/pirum-32.xpm")));
    move(198, 109);
    setFixedSize(393, 338);
    placement_.Attach(*this);
    data_.OnUsersChanged.Add([this] { showUser(); });
    session_.AskKeepMine = [this](const QStringList& both) {
        return DiskChange::AskKeepMine(this, IniGT1->FullPath(), both);
    };
    session_.OnSaveFailed = [this](int row, const QString& reason) {
        showSaveFailure(row, reason);
    };
    paste_.OnNote = [this](int row, const QString& text, int msecs) { showNote(row, text, msecs); };
    // A paste into a browser's window is an entry of the log.
    paste_.OnPasted = [this] { recordPaste(); };

    // Start-up order: controls in placement order, then the non-visual
    // components with their settings, then their after-load hooks in that
    // order, then the creation handler.
    createControls();
    createComponents();
    for (TComponent* c : Components())
        c->Loaded();
    // Before the load: a box it may show must not keep the browser waiting.
    serveBrowserFill();
    Application->Guard([this] { FormCreate(); });
    placement_.KeepOnScreens();
}

QFont TForm1::WindowFont() {
    return ::WindowFont();
}

TForm1::~TForm1() {
    // Before the log it shows goes with the members.
    delete entryLogWindow_;
    tray_.reset();
    DestroyComponents();
}

void TForm1::createControls() {
    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(rect());

    panel2_ = new TPanel(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(0, 0, 57, height());
    for (int i = 0; i < RowCount; ++i) {
        auto* b = new TButton(utf8(Rows[i].caption), Panel2);
        b->setObjectName(QStringLiteral("Button%1_%2").arg(i + 1).arg(utf8(Rows[i].id)));
        b->setGeometry(0, 24 * i, 57, 25);
        connect(b, &QPushButton::clicked, this,
                [this, i] { Application->Guard([&] { CopyText(i); }); });
        rows_[size_t(i)].label = b;
    }
    // A click on the labels copies into the window the user is typing in,
    // which keeps the focus.
    PasteAfterCopy::CopyFrom(Panel2);

    panel3_ = new TPanel(Panel1);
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
    // A click on the list panel is a click into this window: it comes forward.
    Panel3->OnClick = [this] {
        Application->BringToFront();
        PopupMenu1Popup();
    };

    auto speedButton = [this, &onAqua](int number, const char* caption) {
        auto* b = new QToolButton(Panel3);
        b->setObjectName(QStringLiteral("SpeedButton%1").arg(number));
        b->setText(utf8(caption));
        b->setAutoRaise(true); // flat
        b->setFocusPolicy(Qt::NoFocus);
        b->setPalette(onAqua);
        return b;
    };
    for (int i = 0; i < RowCount; ++i) {
        Row& r = rows_[size_t(i)];
        r.registerButton = speedButton(i + 1, "登録");
        connect(r.registerButton, &QToolButton::clicked, this, [this, i] {
            Application->Guard([&] {
                RegisterText(i);
                FillAddressFromRow(i);
            });
        });
    }
    for (int i = 0; i < RowCount; ++i) {
        Row& r = rows_[size_t(i)];
        r.deleteButton = speedButton(i + 15, "削除");
        connect(r.deleteButton, &QToolButton::clicked, this,
                [this, i] { Application->Guard([&] { DeleteSelected(i); }); });
    }
    QWidget* previous = rows_.back().label;
    for (int i : ComboPlacement) {
        auto* c = new TComboBox(Panel3);
        c->setObjectName(QStringLiteral("ComboBox%1").arg(i + 1));
        c->Items()->SetSource(&data_.History(i));
        c->Items()->OnChanged = [this, i] { data_.Changed(i); };
        c->OnClick = [this, i] {
            PickItem(i);
            FillAddressFromRow(i);
        };
        c->OnKeyPress = [this, i](QChar& key) {
            const bool enter = key == QChar(13);
            EnterKey(i, key);
            if (enter) FillAddressFromRow(i);
        };
        rows_[size_t(i)].combo = c;
        setTabOrder(previous, c);
        previous = c;
    }
    for (int i = 1; i < RowCount; ++i)
        setTabOrder(rows_[size_t(i - 1)].label, rows_[size_t(i)].label);
    setTabOrder(rows_.back().label, rows_[size_t(ComboPlacement[0])].combo);
    // The current user's name, when there are several (showUser).
    userLabel1_ = new QLabel(Panel3);
    UserLabel1->setObjectName(QStringLiteral("UserLabel1"));
    UserLabel1->setTextFormat(Qt::PlainText);
    UserLabel1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    UserLabel1->setAutoFillBackground(true);
    QPalette tag = UserLabel1->palette();
    tag.setColor(QPalette::Window, QColor(0x80, 0x00, 0x00));
    tag.setColor(QPalette::WindowText, Qt::white);
    UserLabel1->setPalette(tag);
    placeRows(false);
}

void TForm1::createComponents() {
    SingleInstance1 = new TSingleInstance(this);
    SingleInstance1->SetName(QStringLiteral("SingleInstance1"));
    SingleInstance1->DupInstAction = diActivateFirst;
    SingleInstance1->ErrorMessage = Cp932::encode(utf8("すでに起動されています")).value();
    SingleInstance1->UniqueName = SingleInstanceName;

    iniGT1_ = &session_.CreateStore(this);

    createPopupMenu();

    tray_ = std::make_unique<TrayHiding>(*this, this, PopupMenu1, TBin1, Resize1);
}

// ---- Window operations ----

void TForm1::FormCreate() {
    // The label-button column alone; the frame is the window manager's, and
    // any part of it in the client width would show a strip of the list.
    placement_.KeepWidths(Panel2->width());

    // The settings: position, the users' rows and the options.
    keepEntryLogOptions();
    QStringList warnings;
    if (session_.Load(&warnings)) placement_.MoveToStored();
    showUser(); // what was read
    showPasteOptions();
    for (const QString& warning : warnings)
        Application->ShowWarning(Application->BoxCaption(), warning);
    // Not under an open box (a user's name being asked for): it is looked
    // at again a moment later.
    session_.Watch([this] {
        if (!QApplication::activeModalWidget()) reloadFromDisk();
    });
    // The entry log is read well after the window shows, not at start-up.
    closingSoonTimer_.setSingleShot(true);
    connect(&closingSoonTimer_, &QTimer::timeout, this, [this] { showClosingSoon(); });
    closingSoonTimer_.start(5000);
}

void TForm1::reloadFromDisk() {
    // What is typed in a box and not registered is no part of the data: it
    // stays in its box.
    std::array<std::optional<QString>, RowCount> typed;
    for (int i = 0; i < RowCount; ++i) {
        const QString text = rows_[size_t(i)].combo->Text();
        if (text != Cp932::decode(data_.History(i).Get(0))) typed[size_t(i)] = text;
    }
    if (!session_.Reload()) return;
    for (int i = 0; i < RowCount; ++i)
        if (typed[size_t(i)]) rows_[size_t(i)].combo->SetText(*typed[size_t(i)]);
}

void TForm1::FormClose() {
    session_.Save();
    saveEntryLog();
}

void TForm1::SetWidth(int w) {
    setFixedWidth(w);
}

void TForm1::Slimbar1Click() {
    SetWidth(placement_.SlimWidth());
    Slimbar1->SetEnabled(false);
    Listvw1->SetEnabled(true);
}

void TForm1::Listvw1Click() {
    SetWidth(placement_.FullWidth());
    Slimbar1->SetEnabled(true);
    Listvw1->SetEnabled(false);
}

void TForm1::ShowCopied(int i) {
    paste_.Copied(i);
}

void TForm1::TBin1Click() {
    tray_->Hide();
}

void TForm1::Resize1Click() {
    tray_->Restore();
}

void TForm1::X1Click() {
    close();
}

void TForm1::EndSession() {
    if (session_.Ending()) return; // asked again while ending
    SaveBeforeLoss();
    Application->Terminate();
}

void TForm1::SaveBeforeLoss() {
    if (session_.Ending()) return;
    session_.SetEnding();
    try {
        FormClose();
    } catch (const std::exception& e) {
        // Nobody is there to answer a box; the file stays as it was.
        qWarning("%s", e.what());
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Saved already at the session's end: nothing more to save or ask.
    if (session_.Ending()) {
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
            const auto choice = SaveFailureBox::Ask(this, Application->BoxCaption(), e.Message());
            if (choice == SaveFailureBox::QuitWithoutSaving) break;
            if (choice == SaveFailureBox::Cancel) {
                event->ignore();
                return;
            }
            const auto* unread = dynamic_cast<const EIniWriteError*>(&e);
            if (unread && unread->UnreadFile() &&
                SaveFailureBox::ConfirmOverwrite(this, Application->BoxCaption(),
                                                 QFile::decodeName(unread->Path())))
                IniGT1->AllowOverwrite();
        }
    }
    event->accept();
    Application->Terminate();
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The font set in the constructor comes as a change before the icon.
    if (tray_) tray_->Changed(event);
}

void TForm1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    placement_.Moved();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (tray_) tray_->Shown(event);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Panel1->setGeometry(rect());
    Panel2->setGeometry(0, 0, 57, height());
    Panel3->setGeometry(57, 0, std::max(0, width() - 57), height());
}
