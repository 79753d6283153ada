// Window operations, their item states and the pop-up menu, offscreen.
#include "Platform/System/Desktop.h"
#include "Platform/System/TrayShell.h"
#include "Platform/Vcl/TComboBox.h"
#include "Platform/Vcl/TPanel.h"
#include "Platform/Vcl/TPopupMenu.h"
#include "Postal/PostalCodes.h"
#include "Unit1/Program.h"
#include "Unit1/TForm1.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

// Drives a real TForm1 on Qt's event system and checks its window operations, its pop-up menu, the
// keys on its label buttons and its about box. Every test starts from a fresh program folder and a
// fresh form, built in init and torn down in cleanup, while the global Application object lives
// through the whole run and has its tray, link, warning and about-box behaviour replaced by
// lambdas. Most checks act through a menu item, a click or a key, then compare the form's width
// and visibility, the clipboard, or a text picture of the menu. Menu openings are posted, so tests
// wait for them or flush posted events before they look. Qt Test runs the slots in declaration
// order, and the last one depends on being last.
class WindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ProgramFolder> folder;
    // Declared after folder, so that it is destroyed first even where cleanup has not run; cleanup
    // keeps the same order.
    std::unique_ptr<TForm1> form;
    // The answer given to Application when it asks for a tray. The lambda set in init reads this
    // field at each call, so a test can change it at any time after init.
    bool tray = false;

    // One digit per item, 1 for enabled, in the order Slimbar1, Listvw1, TBin1, Resize1, X1. The
    // full-width window gives "10101": it can be narrowed, hidden or closed, but not widened or
    // restored.
    QString itemStates() {
        QString s;
        for (TMenuItem* item :
             {menuItem(*form, "Slimbar1"), menuItem(*form, "Listvw1"), menuItem(*form, "TBin1"),
              menuItem(*form, "Resize1"), menuItem(*form, "X1")})
            s += item->Enabled() ? u'1' : u'0';
        return s;
    }
    // Finds a visible menu of any owner, including a text field's own context menu, and gives null
    // when there is none. Tests that mean the form's menu therefore compare the result with
    // PopupMenu1->menu().
    QMenu* openMenu() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) return m;
        return nullptr;
    }
    // The test's clicks and keys are delivered at once; what they posted
    // (a menu's deferred opening) is handled here.
    static void settle() { QCoreApplication::sendPostedEvents(); }
    // Clicks the native window at the widget's centre, so Qt itself picks the child under the
    // point and delivers the event as it would a user's click. The widget must be visible and
    // uncovered for the click to reach it.
    void rightClick(QWidget* w) {
        const QPoint at = w->mapTo(form.get(), w->rect().center());
        QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, at);
    }

private slots:
    // Runs before each test, and before each data row of labelButtonKeys. The wait matters because
    // clicks and grabs need a window that is really on screen.
    void init() {
        folder = std::make_unique<ProgramFolder>();
        tray = false;
        form = std::make_unique<TForm1>();
        Application->SetTrayAvailable([this] { return tray; });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    // Closes a menu left open before its form is deleted, then drops the form before the folder it
    // was built on. Resetting an empty form is harmless, which startUpFailureEndsInTheErrorBox
    // relies on.
    void cleanup() {
        if (QMenu* m = openMenu()) m->close();
        form.reset();
        folder.reset();
    }

    void widthModes() {
        QCOMPARE(form->Placement().FullWidth(), 393);
        QCOMPARE(form->Placement().SlimWidth(), 57); // the label-button column
        // Widths and item states are checked together throughout: at 393 only Slimbar1 can change
        // the width, at 57 only Listvw1 can.
        QCOMPARE(itemStates(), QStringLiteral("10101"));
        menuItem(*form, "Slimbar1")->Click();
        QCOMPARE(form->width(), 57);
        QCOMPARE(itemStates(), QStringLiteral("01101"));
        menuItem(*form, "Slimbar1")->Click(); // disabled: no second narrowing
        QCOMPARE(form->width(), 57);
        menuItem(*form, "Listvw1")->Click();
        QCOMPARE(form->width(), 393);
        QCOMPARE(itemStates(), QStringLiteral("10101"));
        // The list panel fills what the label column leaves: 393 - 57 = 336.
        QCOMPARE(form->Panel3->width(), 336);
    }

    // Hiding must keep the width mode. The window is narrowed first, so coming back at 393 would
    // show that the mode was lost.
    void hideAndBringBackWithTray() {
        tray = true;
        form->Slimbar1Click();
        menuItem(*form, "TBin1")->Click();
        QVERIFY(!form->isVisible());
        // Against the narrow "01101", TBin1 and Resize1 have swapped, while Slimbar1 stays off and
        // Listvw1 on because the window is still in its narrow mode.
        QCOMPARE(itemStates(), QStringLiteral("01011"));
        menuItem(*form, "Resize1")->Click();
        QVERIFY(form->isVisible());
        QCOMPARE(form->width(), 57); // comes back narrow
        QCOMPARE(itemStates(), QStringLiteral("01101"));
        // Bringing back a visible window only sets the items.
        form->Resize1Click();
        QVERIFY(form->isVisible());
        QCOMPARE(itemStates(), QStringLiteral("01101"));
    }

    // Without a tray there would be no icon to bring a hidden window back, so the form stays
    // visible to Qt. The items change as if it were hidden: from "10101" to "10011", which leaves
    // Resize1 as the way back.
    void hidingWithoutTrayOnlyMinimises() {
        form->TBin1Click();
        QVERIFY(form->isVisible()); // never lost
        QCOMPARE(itemStates(), QStringLiteral("10011"));
        form->Resize1Click();
        QVERIFY(form->isVisible());
        QVERIFY(!form->isMinimized());
        QCOMPARE(itemStates(), QStringLiteral("10101"));
    }

    void minimiseCommand() {
        tray = true;
        form->WMSysCommand(0xF021); // low bits: the inherited handling only
        QVERIFY(form->isVisible());
        QCOMPARE(itemStates(), QStringLiteral("10101"));
        // Puts the window and its items back to the normal state, whatever the inherited handling
        // did, so that the next command starts from "10101".
        form->Resize1Click();
        form->WMSysCommand(TForm1::SC_MINIMIZE);
        QVERIFY(!form->isVisible());
        QCOMPARE(itemStates(), QStringLiteral("10111")); // TBin1 stays enabled
        // The item is still enabled, so it can be chosen on a window that is already hidden. That
        // changes no visibility but turns TBin1 off: "10111" becomes "10011".
        menuItem(*form, "TBin1")->Click();
        QVERIFY(!form->isVisible());
        QCOMPARE(itemStates(), QStringLiteral("10011"));
    }

    // Here the state change comes from outside the form's own commands, and the form has to notice
    // it and hide. The check polls because hiding need not be finished when setWindowState
    // returns.
    void windowManagerMinimiseCountsAsCommand() {
        tray = true;
        form->setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!form->isVisible());
        QVERIFY(menuItem(*form, "Resize1")->Enabled());
    }

    void exitClosesAndTerminates() {
        tray = true;
        form->TBin1Click(); // exit works while hidden, too
        menuItem(*form, "X1")->Click();
        QVERIFY(Application->Terminated());
        QVERIFY(folder->errors.isEmpty());
    }

    // The menu as it opens on a label: each item's caption with its access
    // key, its shortcut and whether it can be chosen, in order, each submenu
    // after its item; and the names that tools find the items by. Written
    // out by hand from the captions the menu is meant to show.
    void menuTree() {
        // One menu line. The position in the table counts as well as the contents, since the walk
        // below pairs the n-th action it meets with the n-th entry.
        struct Item {
            int depth;
            const char* name;
            const char* caption; // "-": a separator line
            const char* shortcut;
            int enabled; // -1: depends on the row's text (the format tests' business)
        };
        // Listed depth first, as the walk visits the menu. An item added to the menu needs its
        // entry at the matching place here, and the count of 77 in
        // menuBuiltOnFirstOpenShowsItemsAsTheyStand has to change with it.
        const Item expected[] = {
            {0, "Formats1", "形式を選んでコピー(&F)", "", 1},
            {1, "Halfwidth1", "半角(&H)", "", -1},
            {1, "Fullwidth1", "全角(&Z)", "", -1},
            {1, "Katakana1", "カタカナ(&K)", "", -1},
            {1, "Hiragana1", "ひらがな(&R)", "", -1},
            {1, "HalfwidthKana1", "半角カナ(&N)", "", -1},
            {1, "NoSeparators1", "区切りなし(&D)", "", -1},
            {1, "HalfwidthNoSeparators1", "半角で区切りなし(&B)", "", -1},
            {1, "Standard1", "標準文字(&T)", "", -1},
            {1, "N21", "-", "", 1},
            {1, "Part1", "1番目(&1)", "", -1},
            {1, "Part2", "2番目(&2)", "", -1},
            {1, "Part3", "3番目(&3)", "", -1},
            {1, "Prefecture1", "都道府県(&P)", "", -1},
            {1, "Municipality1", "市区町村(&C)", "", -1},
            {1, "Town1", "町域・番地(&O)", "", -1},
            {1, "Building1", "建物(&L)", "", -1},
            {1, "AfterPrefecture1", "都道府県より後(&G)", "", -1},
            {1, "N22", "-", "", 1},
            {1, "Age1", "満年齢(&A)", "", -1},
            {1, "Western1", "西暦(&S)", "", -1},
            {1, "Japanese1", "和暦(&W)", "", -1},
            {1, "DateDigits1", "数字8桁(&8)", "", -1},
            {1, "DateSlash1", "年/月/日(&E)", "", -1},
            {1, "Year1", "年(&Y)", "", -1},
            {1, "Month1", "月(&M)", "", -1},
            {1, "Day1", "日(&I)", "", -1},
            {1, "Address1", "住所を入力(&J)", "", -1},
            {0, "Site", "懸賞サイト集(&P)", "", 1},
            {1, "Tubox", "つぼ★懸賞情報(&A)", "", 1},
            {1, "ChanceIt", "Chance It!(&B)", "", 1},
            {1, "CSJ", "CSJプレゼント(&C)", "", 1},
            {1, "Daioh", "プレゼント大王(&D)", "", 1},
            {1, "Toku", "とくとくページ(&E)", "", 1},
            {1, "Meijin", "懸賞名人(&F)", "", 1},
            {1, "DragonField", "DragonField DREAM NEWS(&G)", "", 1},
            {1, "Appare", "懸賞天晴(&H)", "", 1},
            {1, "Yume", "夢追い(&I)", "", 1},
            {1, "Zak2", "懸賞ざくざく(&J)", "", 1},
            {1, "PClub", "ぷれぜんとくらぶ(&K)", "", 1},
            {0, "Identfy", "個人情報(&I)", "", 1},
            {1, "N1", "名前(&K)", "", 1},
            {1, "N2", "ナマエ(&T)", "", 1},
            {1, "N3", "なまえ(&H)", "", 1},
            {1, "N4", "郵便番号(&Z)", "", 1},
            {1, "N5", "住所(&A)", "", 1},
            {1, "N6", "市区町村(&C)", "", 1},
            {1, "N7", "電話番号(&P)", "", 1},
            {1, "N8", "性別(&S)", "", 1},
            {1, "N9", "年齢(&Y)", "", 1},
            {1, "N10", "職業(&J)", "", 1},
            {1, "N11", "勤務先(&W)", "", 1},
            {1, "EMail1", "E-Mail(&E)", "", 1},
            {1, "HP1", "ＨＰ(&U)", "", 1},
            {1, "N12", "その他(&O)", "", 1},
            {0, "FillPage1", "このページに入力(&W)", "", 0}, // no browser connected
            {0, "Users1", "使う人(&U)", "", 1},
            {1, "User1", "本人(&1)", "Ctrl+1", 1},
            {1, "N17", "-", "", 1},
            {1, "AddUser1", "追加(&A)…", "", 1},
            {1, "RenameUser1", "名前の変更(&N)…", "", 1},
            {1, "DeleteUser1", "削除(&D)…", "", 0},
            {0, "EntryLog1", "応募記録(&L)…", "", 1},
            {0, "About1", "バージョン情報(&V)", "", 1},
            {0, "N16", "-", "", 1},
            {0, "PasteOnClick1", "クリックで貼り付け(&C)", "", 1},
            {0, "TabAfterPaste1", "貼り付けの後にTab(&B)", "", 0},
            {0, "KeepOffClipboard1", "クリップボードに残さない(&K)", "", 1},
            {0, "BrowserFill1", "ブラウザーから入力(&M)", "", 1},
            {0, "N14", "-", "", 1},
            {0, "Slimbar1", "ボタンパネルだけを表示する", "Ctrl+B", 1},
            {0, "Listvw1", "リストパネルを表示する", "Ctrl+L", 0},
            {0, "N13", "-", "", 1},
            {0, "TBin1", "タスクトレイに入れる", "Ctrl+T", 1},
            {0, "Resize1", "元のサイズに戻す(&R)", "", 0},
            {0, "N15", "-", "", 1},
            {0, "X1", "Pirumの終了(&X)", "", 1},
        };
        // Both sides go through this one formatter, so a mismatch shows as two readable lines.
        // User1 gives " User1|本人(&1)|Ctrl+1|enabled", with one leading blank per depth. An entry
        // with -1 gets no state at all, as in " Halfwidth1|半角(&H)|".
        auto line = [](int depth, const QString& name, const QString& caption,
                       const QString& shortcut, int enabled) {
            return QString(depth, u' ') + name + u'|' + caption + u'|' + shortcut +
                   (enabled < 0 ? ""
                    : enabled   ? "|enabled"
                                : "|disabled");
        };
        QStringList wanted;
        for (const Item& item : expected)
            wanted << line(item.depth, QString::fromLatin1(item.name),
                           QString::fromUtf8(item.caption), QString::fromLatin1(item.shortcut),
                           item.enabled);

        // What the toolkit shows: the text before a tab (the preview of a
        // format's copy follows it), a separator as "-".
        form->row(0).combo->SetText(QStringLiteral("山田 太郎"));
        rightClick(form->row(0).label);
        // The click only posts the opening, so the check polls until the visible menu is the
        // form's own.
        QTRY_VERIFY(openMenu() == form->PopupMenu1->menu());
        QStringList shown;
        // Index of the action being visited, counted across all submenus and shared by the
        // recursive calls through the capture by reference.
        int item = 0;
        // A std::function and not a plain auto lambda, because the body has to call itself by
        // name.
        std::function<void(QMenu*, int)> walk = [&](QMenu* menu, int depth) {
            for (QAction* a : menu->actions()) {
                // Where the table says -1, the actual state is replaced by -1 too, so the state
                // drops out of both lines. The bound check lets a menu with more items than the
                // table end in a failed comparison and not in a read past the array.
                const int enabled = item < int(std::size(expected)) && expected[item].enabled < 0
                                        ? -1
                                        : int(a->isEnabled());
                ++item;
                shown << line(depth, a->objectName(),
                              a->isSeparator() ? QStringLiteral("-")
                                               : a->text().section(u'\t', 0, 0),
                              a->shortcut().toString(QKeySequence::NativeText), enabled);
                // A failing QCOMPARE returns from this lambda only, not from the test. The failure
                // is still recorded, and the walk then goes on in the menu above.
                if (a->isSeparator()) QCOMPARE(a->text(), QString()); // no text beside the line
                if (a->menu()) walk(a->menu(), depth + 1);
            }
        };
        walk(openMenu(), 0);
        QCOMPARE(shown, wanted);
    }

    // Each copy item of 個人情報 copies its own row.
    void copyItemsCopyTheirOwnRow() {
        // The index is the row number, from 0: N1 copies row 0, N4 row 3 and EMail1 row 11. The
        // names do not count through, as the last row, 13, belongs to N12.
        const char* const items[14] = {"N1", "N2", "N3",  "N4",  "N5",     "N6",  "N7",
                                       "N8", "N9", "N10", "N11", "EMail1", "HP1", "N12"};
        for (int row = 0; row < 14; ++row)
            form->row(row).combo->SetText(QStringLiteral("row %1").arg(row + 1));
        for (int row = 0; row < 14; ++row) {
            // Reset for each row, so an item that copies nothing is reported with "before" and not
            // with a text left by the previous item.
            QApplication::clipboard()->setText(QStringLiteral("before"));
            form->PopupMenu1->Find(QString::fromLatin1(items[row]))->action()->trigger();
            QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("row %1").arg(row + 1));
        }
    }

    // The toolkit's menu is built when it first opens, not at start-up: it
    // shows every item as the window's operations have left it (captions,
    // shortcuts, enabled, checked, separators, order), and follows changes
    // made after it is built.
    void menuBuiltOnFirstOpenShowsItemsAsTheyStand() {
        // Stands in for the browser. Returning true reports the link as opened, which is what
        // gives Tubox its check mark below.
        Application->SetUrlOpener([](const QString&) { return true; });
        auto line = [](int depth, const QString& name, const QString& text, const QKeySequence& key,
                       bool enabled, bool checked) {
            return QString(depth, u' ') + name + u' ' + text + u' ' + key.toString() +
                   (enabled ? "" : " (disabled)") + (checked ? " (checked)" : "");
        };
        // Describes the TMenuItem tree, which exists before any QMenu does. The lambda after it
        // describes the QMenu in the same format, so the two lists can be compared directly.
        auto model = [&] {
            QStringList lines;
            std::function<void(TMenuItem*, int)> walk = [&](TMenuItem* item, int depth) {
                for (auto& c : item->Items()) {
                    lines << line(depth, c->Name(), c->IsSeparator() ? "-" : c->Caption(),
                                  c->ShortCut(), c->Enabled(), c->Checked());
                    walk(c.get(), depth + 1);
                }
            };
            walk(form->PopupMenu1->Items(), 0);
            return lines;
        };
        auto shown = [&](QMenu* menu) {
            QStringList lines;
            std::function<void(QMenu*, int)> walk = [&](QMenu* m, int depth) {
                for (QAction* a : m->actions()) {
                    lines << line(depth, a->objectName(), a->isSeparator() ? "-" : a->text(),
                                  a->shortcut(), a->isEnabled(), a->isChecked());
                    if (a->menu()) walk(a->menu(), depth + 1);
                }
            };
            walk(menu, 0);
            return lines;
        };
        // Looks at every widget in the process, not only at this form's, so a QMenu left alive by
        // an earlier test would also make the checks below fail.
        auto built = [] {
            for (QWidget* w : QApplication::allWidgets())
                if (qobject_cast<QMenu*>(w)) return true;
            return false;
        };
        QVERIFY(!built());
        // These three changes are made while no QMenu exists. They can reach the toolkit's menu
        // only by being read from the items when it is built.
        menuItem(*form, "Slimbar1")->Click();
        form->PopupMenu1->Find("Tubox")->Click();
        form->row(3).combo->SetText(QStringLiteral("123-4567"));
        QVERIFY(!built());

        rightClick(form->row(3).label);
        QTRY_VERIFY(openMenu() == form->PopupMenu1->menu());
        QCOMPARE(openMenu()->objectName(), QStringLiteral("PopupMenu1"));
        const QStringList first = shown(openMenu());
        QCOMPARE(first, model());
        // Whole lines are compared, so the blanks count: an item without a shortcut ends in a
        // blank, and a checked one has two blanks before "(checked)", one on each side of the
        // empty shortcut. Address1 is expected enabled here, with a postal code in row 3.
        for (const char* expected :
             {"Formats1 形式を選んでコピー(&F) ", " Address1 住所を入力(&J) ",
              " Tubox つぼ★懸賞情報(&A)  (checked)", " ChanceIt Chance It!(&B) ",
              "Slimbar1 ボタンパネルだけを表示する Ctrl+B (disabled)",
              "Listvw1 リストパネルを表示する Ctrl+L", "N14 - ", "X1 Pirumの終了(&X) "})
            QVERIFY2(first.contains(QString::fromUtf8(expected)), expected);
        // Separators and submenu items are counted too: 20 at the top level and 27, 11, 14 and 5
        // in the four submenus. This guards against both lists being short in the same way.
        QCOMPARE(first.size(), 77);
        openMenu()->close();

        menuItem(*form, "Listvw1")->Click();
        form->PopupMenu1->Find("Appare")->Click();
        menuItem(*form, "TBin1")->SetEnabled(false);
        // Read without opening the menu again, so the changes must have reached the built menu by
        // themselves and not through a refresh on opening.
        const QStringList later = shown(form->PopupMenu1->menu());
        QCOMPARE(later, model());
        QVERIFY(later.contains("Slimbar1 ボタンパネルだけを表示する Ctrl+B"));
        QVERIFY(later.contains(" Appare 懸賞天晴(&H)  (checked)"));
        QVERIFY(later.contains("TBin1 タスクトレイに入れる Ctrl+T (disabled)"));
    }

    // Complements copyItemsCopyTheirOwnRow: with the tray present the window really is hidden, and
    // the copy must not depend on it being visible. N5 belongs to row 4.
    void copyItemsCopyTheirRow() {
        tray = true;
        form->row(4).combo->SetText(QStringLiteral("見本県"));
        form->TBin1Click(); // also while hidden
        form->PopupMenu1->Find("N5")->action()->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("見本県"));
    }

    void rightClickOnLabelOpensMenuWithoutCopying() {
        QApplication::clipboard()->setText(QStringLiteral("before"));
        form->row(0).combo->SetText(QStringLiteral("name"));
        rightClick(form->row(0).label);
        QTRY_VERIFY(openMenu() == form->PopupMenu1->menu());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        // Without this, the next wait could be met by the menu that the first click opened.
        openMenu()->close();
        rightClick(form->Panel2);
        QTRY_VERIFY(openMenu() == form->PopupMenu1->menu());
    }

    void rightClickOnListPanelOpensNoMenu() {
        // One at a time: a click closes a menu that the one before opened.
        for (QWidget* w : {static_cast<QWidget*>(form->row(0).registerButton),
                           static_cast<QWidget*>(form->row(13).deleteButton),
                           static_cast<QWidget*>(form->row(5).combo)}) {
            rightClick(w);
            // Runs an opening that the click may have posted; checking before it would pass even
            // if a menu were about to appear.
            settle();
            QVERIFY2(!form->PopupMenu1->menu()->isVisible(), qPrintable(w->objectName()));
            if (QMenu* m = openMenu()) m->close(); // the text field's own
        }
    }

    void leftClickOnListPanelOpensNothing() {
        // The point is (315, 336) in the panel's own coordinates, 20 pixels left of its last
        // column, 335.
        QTest::mouseClick(form->Panel3, Qt::LeftButton, {}, QPoint(335 - 20, 337 - 1));
        settle();
        QVERIFY(!form->PopupMenu1->menu()->isVisible());
        QVERIFY(form->isVisible());
    }

    void shortcutsActFromLabelButtonsOnly() {
        form->activateWindow();
        form->row(2).label->setFocus();
        QTest::keyClick(form->row(2).label, Qt::Key_L, Qt::ControlModifier); // disabled: nothing
        QCOMPARE(form->width(), 393);
        QTest::keyClick(form->row(2).label, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(form->width(), 57);
        // Slimbar1 was disabled by the first Ctrl+B, so the repeated key must do nothing, like the
        // second click in widthModes.
        QTest::keyClick(form->row(2).label, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(form->width(), 57);
        QTest::keyClick(form->row(2).label, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(form->width(), 393);
        // In a drop-down the keys have no menu effect.
        TComboBox* c = form->row(2).combo;
        c->setFocus();
        for (Qt::Key k : {Qt::Key_B, Qt::Key_T, Qt::Key_L})
            QTest::keyClick(c, k, Qt::ControlModifier);
        QCOMPARE(form->width(), 393);
        QVERIFY(form->isVisible());
        QCOMPARE(itemStates(), QStringLiteral("10101"));
    }

    // Keys and modifiers travel as plain int and are cast back in the test. Return and keypad
    // Enter are different key codes in Qt, hence a row for each, and the last two rows pin down
    // keys that must neither copy nor open the menu.
    void labelButtonKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("copies");
        QTest::addColumn<bool>("opensMenu");
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << true << false;
        QTest::newRow("keypad Enter")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << false;
        QTest::newRow("space") << int(Qt::Key_Space) << 0 << true << false;
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << false << true;
        QTest::newRow("F10 alone") << int(Qt::Key_F10) << 0 << false << false;
        QTest::newRow("Ctrl+Enter")
            << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << false;
    }
    void labelButtonKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, copies);
        QFETCH(bool, opensMenu);
        QApplication::clipboard()->setText(QStringLiteral("before"));
        form->row(3).combo->SetText(QStringLiteral("123-4567"));
        form->activateWindow();
        QPushButton* label = form->row(3).label;
        label->setFocus();
        // The key below goes to the native window, which hands it to whichever widget has the
        // focus. It must have arrived at the label first.
        QTRY_VERIFY(label->hasFocus());
        QTest::keyClick(form->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(QApplication::clipboard()->text(),
                 copies ? QStringLiteral("123-4567") : QStringLiteral("before"));
        if (opensMenu) {
            QTRY_VERIFY(openMenu() == form->PopupMenu1->menu());
            // Where the Menu key opens it: on the focused button.
            QVERIFY(label->rect().contains(label->mapFromGlobal(openMenu()->pos())));
        } else {
            settle();
            QVERIFY(!openMenu());
        }
    }

    void fixedBackgroundHasFixedTextColour() {
        // A dark colour scheme: light text on dark buttons.
        const QPalette old = QApplication::palette();
        QPalette scheme = old;
        for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base, QPalette::Light,
                          QPalette::Midlight})
            scheme.setColor(role, QColor(0x30, 0x30, 0x30));
        for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            scheme.setColor(role, QColor(0xF0, 0xF0, 0xF0));
        QApplication::setPalette(scheme);
        // A failed check returns from the test at once; the guard restores the palette on that
        // path too, so later tests do not inherit the dark scheme.
        const auto restore = qScopeGuard([&] { QApplication::setPalette(old); });
        // The old form goes first because the assignment alone would build the new one while the
        // old still exists. A new form is needed so that its buttons are set up under the dark
        // scheme.
        form.reset();
        form = std::make_unique<TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        for (QToolButton* b : {form->row(0).registerButton, form->row(0).deleteButton}) {
            const QImage image = b->grab().toImage();
            int darkPixels = 0, lightPixels = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    // Lightness runs from 0 to 255. Black text gives 0 and counts as dark, the
                    // scheme's text colour 0xF0 gives 240 and counts as light, and the aqua
                    // background gives 127 and is neither.
                    const int l = image.pixelColor(x, y).lightness();
                    darkPixels += l < 80;
                    lightPixels += l > 200 && image.pixelColor(x, y) != QColor(0, 255, 255);
                }
            QVERIFY2(darkPixels > 20, qPrintable(b->objectName()));  // the caption, in black
            QVERIFY2(lightPixels == 0, qPrintable(b->objectName())); // no light text on the aqua
        }
    }

    void aboutBoxFitsItsTitleAndLines() {
        QString title;
        QSize size;
        int titleWidth = 0, noticeLines = 0, gap = -1;
        bool linesWhole = true;
        // Queued before About1Click, because that call does not return while the modal box is
        // open. The timer fires inside the box's own event loop, measures the box and closes it.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // With no box the variables keep their starting values, and the empty title fails the
            // first check after the call.
            if (!box) return;
            title = box->windowTitle();
            size = box->size();
            titleWidth = box->fontMetrics().horizontalAdvance(title);
            auto* notice = box->findChild<QLabel*>(QStringLiteral("Notice"));
            auto* icon = box->findChild<QLabel*>(QStringLiteral("Icon"));
            // Accepting comes before the early return so that a box without its notice still
            // closes and the test cannot hang. The box and its labels outlast this lambda, so they
            // can still be measured below.
            box->accept();
            if (!notice) return;
            if (icon) gap = notice->x() - (icon->x() + icon->pixmap().width());
            const QFontMetrics fm(notice->font());
            const QStringList lines = notice->text().split(u'\n');
            noticeLines = int(lines.size());
            for (const QString& line : lines)
                linesWhole = linesWhole && fm.horizontalAdvance(line) <= notice->width();
            // Less than one spare line of height means that no line was wrapped: three lines must
            // take less than four line spacings.
            linesWhole = linesWhole && notice->height() < (noticeLines + 1) * fm.lineSpacing();
        });
        form->About1Click();
        QCOMPARE(title, QStringLiteral("Pirum Ver 0.71のバージョン情報"));
        // Room for the whole title beside the frame's icon and buttons.
        QVERIFY2(size.width() >= titleWidth + Desktop::AboutTitleRoom,
                 qPrintable(QStringLiteral("%1 < %2").arg(size.width()).arg(titleWidth)));
        QCOMPARE(noticeLines, 3); // the maker's two lines and the postal-code data's
        QVERIFY(linesWhole);
        // The text close beside the icon, as in a tight box.
        QVERIFY2(gap >= 0 && gap <= 12, qPrintable(QString::number(gap)));
    }

    void siteLinksOpenAndCheck() {
        QStringList opened;
        Application->SetUrlOpener([&](const QString& url) {
            opened << url;
            return true;
        });
        TMenuItem* chance = form->PopupMenu1->Find("ChanceIt");
        chance->action()->trigger();
        // The same link twice: it must open again, and the mark must be set and not toggled, since
        // Checked() is expected to be true after two triggers.
        chance->action()->trigger();
        form->PopupMenu1->Find("Tubox")->action()->trigger();
        QCOMPARE(opened, (QStringList{"https://www.chance.com/", "https://www.chance.com/",
                                      "https://www.google.com/search?q=%E3%81%A4%E3%81%BC%E2%98%85"
                                      "%E6%87%B8%E8%B3%9E%E6%83%85%E5%A0%B1"}));
        QVERIFY(chance->Checked());
        QVERIFY(form->PopupMenu1->Find("Tubox")->Checked());
        QVERIFY(!form->PopupMenu1->Find("Appare")->Checked());
        // The index follows the order of the Site submenu from 0, so 6 is DragonField and 7 is
        // Appare. A site without an address of its own gets a search for its caption, without the
        // access key and percent-encoded as UTF-8.
        QCOMPARE(TForm1::SiteAddress(7), QStringLiteral("https://www.appare.com/"));
        QCOMPARE(TForm1::SiteAddress(6),
                 QStringLiteral("https://www.google.com/search?q=DragonField%20DREAM%20NEWS"));
    }

    // The menus in the window's font: the Latin of "Ctrl+B" in the same font
    // as the kana beside it, in submenus too.
    void menusUseTheWindowFont() {
        QMenu* menu = form->PopupMenu1->menu();
        QMenu* sites = form->PopupMenu1->Find("Site")->action()->menu();
        QVERIFY(sites);
        for (QMenu* m : {menu, sites}) {
            m->ensurePolished(); // as it is before it shows
            QCOMPARE(m->font().families(), form->font().families());
            QCOMPARE(m->font().pixelSize(), 12);
        }
    }

    // No browser to start: the user is told, and the link gets no mark.
    void siteLinkThatCannotOpenSaysSo() {
        QStringList warnings;
        Application->SetUrlOpener([](const QString&) { return false; });
        Application->SetWarningBox([&](const QString& caption, const QString& text) {
            warnings << caption + u'|' + text;
        });
        TMenuItem* chance = form->PopupMenu1->Find("ChanceIt");
        chance->action()->trigger();
        // Both handlers are removed before the checks, since a failed check returns early. The
        // warning handler refers to a local list, while Application lives on after this test.
        Application->SetWarningBox({});
        Application->SetUrlOpener({});
        QVERIFY(!chance->Checked());
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].startsWith(QStringLiteral("Pirum|")), qPrintable(warnings[0]));
        QVERIFY2(warnings[0].contains(QStringLiteral("https://www.chance.com/")),
                 qPrintable(warnings[0]));
    }

    void aboutBox() {
        const QString table = QStringLiteral(PIRUM_SOURCE_DIR "/Postal/postal-codes.dat");
        form->SetPostalCodes(PostalCodes::Directory(table));
        QString app, notice;
        QWidget* owner = nullptr;
        QIcon icon;
        // Receives what the form would show in place of opening a box, so nothing blocks here and
        // the exact texts can be checked; aboutBoxFitsItsTitleAndLines covers the real dialog.
        Application->SetAboutBox(
            [&](QWidget* o, const QString& a, const QString& n, const QIcon& i) {
                owner = o;
                app = a;
                notice = n;
                icon = i;
            });
        form->PopupMenu1->Find("About1")->action()->trigger();
        QCOMPARE(owner, form.get());
        QCOMPARE(app, QStringLiteral("Pirum Ver 0.71"));
        const QStringList lines = notice.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4); // three lines, each ended by CR LF
        QCOMPARE(lines[0], QStringLiteral("懸賞支援ソフトウェア"));
        // All Japanese: no Latin word but the program's name.
        QVERIFY2(!QString(notice)
                      .remove(QStringLiteral("Pirum"))
                      .contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
                 qPrintable(notice));
        QVERIFY(lines[1].contains(QStringLiteral("Pirum")));
        // The date of the postal-code data the window reads.
        const QString date = PostalCodes::Directory(table).DataDate();
        QCOMPARE(lines[2], QStringLiteral("郵便番号データ: 日本郵便 %1").arg(date));
        // The comparison above takes its date from the same source as the notice, so it would hold
        // for an empty date too. This one requires a real calendar date.
        QVERIFY(QDate::fromString(date, Qt::ISODate).isValid());
        QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
    }

    // Last: the half-built window it leaves behind is not this test's to clean.
    void startUpFailureEndsInTheErrorBox() {
        // The folder stays, because it collects the error boxes that are checked at the end.
        form.reset(); // one guard per process
        // A notification area that refuses the icon: IconTray1's start-up
        // hook raises "Registration Error".
        struct RefusingShell : TrayShell {
            bool Add(const NotifyIconData&) override { return false; }
            bool Modify(const NotifyIconData&) override { return false; }
            bool Delete(const NotifyIconData&) override { return false; }
            bool Available() const override { return false; }
            QPoint CursorPos() const override { return {}; }
            bool KeyDown(int) const override { return false; }
        } shell;
        Application->SetTray(&shell); // the test's own application object
        const int code = RunProgram(*Application);
        // The shell is a local object, so Application must let go of its address before the test
        // returns, on a failed check as well.
        Application->SetTray(nullptr);
        QCOMPARE(code, 1);
        // Exactly one box, written as caption, bar, text. RunProgram has to turn the exception
        // into this box and the return code 1, and not let it escape.
        QCOMPARE(folder->errors, QStringList{QStringLiteral("Pirum|Registration Error.")});
    }
};

int main(int argc, char** argv) {
    // QApplication has to exist before any widget is made. Locals are destroyed in reverse order,
    // so the test object and a form it may still hold go before both application objects.
    QApplication app(argc, argv);
    TApplication application;
    WindowTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_window.moc"
