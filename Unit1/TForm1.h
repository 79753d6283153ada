#pragma once
#include "Base/Text.h"
#include "Platform/System/InstanceName.h"
#include "Platform/Vcl/TComponent.h"
#include "Platform/Vcl/TControl.h"
#include "Postal/PostalCodes.h"
#include "Unit1/BrowserFill.h"
#include "Unit1/CopyFormats.h"
#include "Unit1/EntryData.h"
#include "Unit1/PasteAfterCopy.h"
#include "Unit1/RowTable.h"
#include "Unit1/SettingsSession.h"
#include "Unit1/TrayHiding.h"
#include "Unit1/WindowPlacement.h"

#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class EntryLog;
class EntryLogWindow;
class QLabel;
class QPushButton;
class QToolButton;
class TComboBox;
struct FormatItem;
class TIconTray;
class TIniGT;
class TSingleInstance;
class TMenuItem;
class TPanel;
class TPopupMenu;

// The one main window: fourteen personal-data rows, the width and visibility
// modes and the pop-up menu. They show what the settings session keeps.
class TForm1 : public QWidget, public TComponent, public TControl {
    Q_OBJECT
public:
    TForm1();
    ~TForm1() override;

    // The 12-pixel window font every control uses.
    static QFont WindowFont();
    // The name of the mark of a running copy (the single-instance guard's).
    static constexpr const char* SingleInstanceName = InstanceName::Pirum;

    // One personal-data row: four controls and the label's hint.
    struct Row {
        QPushButton* label = nullptr;
        TComboBox* combo = nullptr;
        QToolButton* registerButton = nullptr;
        QToolButton* deleteButton = nullptr;
        QString hint;
    };
    Row& row(int i) { return rows_[size_t(i)]; }
    Row& row(RowId r) { return row(RowIndex(r)); }

    // Row operations (i is 0 for the first row).
    void CopyText(int i);
    void RegisterText(int i);
    void EnterKey(int i, QChar& key);
    void PickItem(int i);
    void DeleteSelected(int i);
    void ShowCurrentValue(int i);
    void SetHint(int i, const QString& hint);
    // After a value is registered in one kana row: the other's empty text
    // becomes its reading.
    void FillReading(int i, const QString& text);
    // After a register in row i, or a pick from its list: the postal-code
    // row fills the address rows.
    void FillAddressFromRow(int i);
    // The address and city rows from the postal-code row's text.
    void FillAddress();
    // The town-area list of an earlier code at the address row goes.
    void DropTownList();
    // 住所を入力 of the 形式を選んでコピー submenu: FillAddress from a code
    // already in the postal-code row.
    void AddFillAddressMenuItem();
    // The About box's line on the postal-code data, ended by CR LF.
    QString PostalDataLine() const;
    // The postal codes the address rows are filled from (the installed table
    // unless another is set).
    void SetPostalCodes(PostalCodes::Directory codes) { postalCodes_ = std::move(codes); }

    // Window operations.
    void FormCreate();
    // The save a close makes, asking nothing (but which to keep, where
    // another program changed a list of the file that Pirum changed too,
    // unless the session ends): it throws when the save fails, and the file
    // is then as it was. The close and the session's end use it.
    void FormClose();
    // The program is asked to end from outside (a signal, the desktop
    // session's end): the save a close makes, without any box, then the end.
    void EndSession();
    // The program is ending with no way back to the window (the display is
    // gone): what is not on disk yet is saved, and nothing is shown.
    void SaveBeforeLoss();

    // What the settings file keeps, and its load and saves.
    SettingsSession& Session() { return session_; }
    // The data the rows show and every save writes.
    EntryData& Data() { return data_; }
    // Tests that need not wait at a user's pace shorten the save's delay,
    // or set the clock.
    // The save's delay, of the settings file and of the entry log.
    void SetSaveDelay(int msecs);
    void SetSaveClock(std::shared_ptr<SaveClock> clock) { session_.SetSaveClock(std::move(clock)); }
    // Whether everything changed so far is on disk.
    bool Saved() const { return session_.Saved(); }
    void Slimbar1Click();
    void Listvw1Click();
    void TBin1Click();
    void Resize1Click();
    void X1Click();
    // A system command, as TrayHiding::SysCommand takes it.
    void WMSysCommand(unsigned command) { tray_->SysCommand(command); }
    static constexpr unsigned SC_MINIMIZE = TrayHiding::SC_MINIMIZE;
    // The notification area's icon, and the window hidden there.
    const TrayHiding& Tray() const { return *tray_; }

    // Pop-up menu.
    void PopupMenu1Popup();
    // The 形式を選んでコピー submenu: its items act on the row whose label
    // button opened the menu. An item is enabled when `applies` holds for
    // that row; `run` does its work; `preview`, when given, is shown beside
    // the caption (what the item would copy).
    void AddRowItem(const QString& name, const QString& caption, std::function<bool(int)> applies,
                    std::function<void(int)> run, std::function<QString(int)> preview = {});
    void Formats1Popup();
    // The row the menu was opened on, or -1.
    int PopupRow() const { return popupRow_; }
    // Copies the row's text converted (when the conversion applies).
    void CopyFormatted(int i, CopyFormats::Format format);
    // What a conversion item copies from row i, or nothing when it does not apply.
    std::optional<QString> FormatItemText(int i, const FormatItem& f);
    // After a copy from the row: the brief sign at the row that it happened,
    // and, when PasteOnClick1 is on, the paste into the focused window.
    void ShowCopied(int i);
    // A copy's text onto the clipboard, as KeepOffClipboard1 says.
    void PutOnClipboard(const QString& text) { paste_.Put(text); }
    // The 使う人 submenu: switch to a user (Ctrl+1 ... Ctrl+9 for the first
    // nine), add, rename or delete the current one.
    void UserClick(int user);
    void AddUser1Click();
    void RenameUser1Click();
    void DeleteUser1Click();
    // With more than one user, the current user's name beside the rows and
    // in the tray icon's tip.
    static QString UserTagText(const QString& name);
    void SiteLinkClick(int site);
    // 応募記録: the entry log's window, and the log, read at its first use.
    void EntryLog1Click();
    EntryLog& Entries();
    EntryLogWindow* EntryLogWindow1() const;
    void About1Click();
    static QString SiteAddress(int site);

    // Where the window is, and its two widths.
    const WindowPlacement& Placement() const { return placement_; }

    // The window's width: its own, the frame being the window manager's.
    int Width() const { return width(); }
    void SetWidth(int width);
    int Left() const override { return pos().x(); }
    int Top() const override { return pos().y(); }
    void SetLeft(int left) override { move(left, pos().y()); }
    void SetTop(int top) override { move(pos().x(), top); }

    // The window's components that tests and benchmarks look at: set once,
    // as the window is made, and read-only views of the private pointers.
    TPanel* const& Panel2 = panel2_;
    TPanel* const& Panel3 = panel3_;
    TIniGT* const& IniGT1 = iniGT1_;
    TPopupMenu* const& PopupMenu1 = popupMenu1_;
    QLabel* const& UserLabel1 = userLabel1_;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void createControls();
    void createComponents();
    void createPopupMenu();
    void createFormats1(TMenuItem* root);
    void createPasteItems(TMenuItem* root);
    void createUsers1(TMenuItem* root);
    // The paste and clipboard items' marks show the session's options.
    void showPasteOptions();
    // The rows, the 使う人 items, the name tag and the tray tip show the
    // current user.
    void showUser();
    void placeRows(bool tagged);
    void showNote(int i, const QString& text, int msecs);
    // The file as another program left it, while nothing is unsaved.
    void reloadFromDisk();
    void showSaveFailure(int row, const QString& reason);
    // The browser extension's fill: answered from what the rows show.
    void serveBrowserFill();
    void createFillPage1(TMenuItem* root);
    // Tells this user's browsers where our host is (beside the program).
    void installBrowserManifests();
    std::unique_ptr<BrowserFill> browserFill_;
    // Each fill through the extension, as an entry of the log.
    void addEntry(const BrowserFill::Filled& filled);
    // The tray tip's and the note's count of entries that close soon; the
    // note at most once a day.
    void showClosingSoon(bool note = true);
    // A paste into a browser's window: an entry once a day per page title
    // and person, marked as such (its address is not known).
    void recordPaste();
    QDate pastedDay_;
    QSet<QString> pastedPages_;
    void saveEntryLog();
    void writeEntryLogOptions(PartWrites& store);
    std::unique_ptr<EntryLog> entryLog_;
    CallbackPart entryLogOptions_{{}, [this](PartWrites& store) { writeEntryLogOptions(store); }};
    void keepEntryLogOptions();
    QPointer<EntryLogWindow> entryLogWindow_;
    QSize entryLogSizeRead_;
    AnsiString trayTip_ = "Pirum";
    AnsiString closingSoonTip_;
    QDate closingSoonNoted_, closingSoonNotedRead_;
    QTimer closingSoonTimer_;

    TPanel* Panel1 = nullptr;
    TSingleInstance* SingleInstance1 = nullptr;
    TMenuItem* PasteOnClick1 = nullptr;
    TMenuItem* TabAfterPaste1 = nullptr;
    TMenuItem* KeepOffClipboard1 = nullptr;
    // Off, the browser extension's fill is refused, and no browser is told
    // where our host is.
    TMenuItem* BrowserFill1 = nullptr;
    // Asks the browser that filled last (else the last one connected) to
    // fill the page it shows; disabled while no browser is connected.
    TMenuItem* FillPage1 = nullptr;
    TPanel* panel2_ = nullptr;
    TPanel* panel3_ = nullptr;
    TIniGT* iniGT1_ = nullptr;
    TPopupMenu* popupMenu1_ = nullptr;
    TMenuItem* Formats1 = nullptr;
    TMenuItem* Users1 = nullptr;
    TMenuItem* AddUser1 = nullptr;
    TMenuItem* RenameUser1 = nullptr;
    TMenuItem* DeleteUser1 = nullptr;
    QLabel* userLabel1_ = nullptr;
    TMenuItem* Slimbar1 = nullptr;
    TMenuItem* Listvw1 = nullptr;
    TMenuItem* TBin1 = nullptr;
    TMenuItem* Resize1 = nullptr;
    TMenuItem* X1 = nullptr;

    std::array<Row, RowCount> rows_;
    struct RowItem {
        TMenuItem* item;
        QString caption;
        std::function<bool(int)> applies;
        std::function<QString(int)> preview;
    };
    std::vector<RowItem> rowItems_;
    int popupRow_ = -1;
    // The 使う人 submenu's first items, one per user (showUser).
    int userItems_ = 0;
    PostalCodes::Directory postalCodes_;
    SettingsSession session_;
    EntryData& data_ = session_.Data();
    WindowPlacement placement_{data_};
    std::unique_ptr<TrayHiding> tray_;
    PasteAfterCopy paste_{session_.Options()};
};
