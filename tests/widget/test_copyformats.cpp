// Copying in other forms on the real window, offscreen: the 形式を選んでコピー
// submenu (which row it acts on, which items apply, what they copy), the
// kana rows filling each other, the sign after a copy.
#include "Platform/Vcl/TComboBox.h"
#include "Platform/Vcl/TPanel.h"
#include "Platform/Vcl/TPopupMenu.h"
#include "Unit1/TForm1.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <memory>

// Drives the real form through mouse and key events and direct menu item calls, then checks item
// states, captions, the clipboard and the combo boxes. A typical check sets a row's text,
// right-clicks that row's label, waits for the popup menu, and reads or runs an item found by its
// name. The text has to be in place before the right-click, and the menu closed before the next
// one. The form and the clipboard are the shared state: the form is opened anew for each test
// function, while tests that must detect a missing copy first put a marker on the clipboard.
class CopyFormatsWindowTest : public QObject, WindowFixture {
    Q_OBJECT

    QMenu* openMenu() {
        // A closed QMenu can remain among the top-level widgets, so visibility decides. Null means
        // that no menu is showing, which closeMenu accepts.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) return m;
        return nullptr;
    }
    void closeMenu() {
        if (QMenu* m = openMenu()) m->close();
    }
    void rightClick(QWidget* w, QPoint at) {
        // The click goes to the native window handle in form coordinates, so Qt itself finds the
        // widget under the point, as it would for a real click.
        QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, w->mapTo(form.get(), at));
        // The menu may appear only after further events, so this polls. A menu still open from an
        // earlier click would satisfy the wait at once, which is why callers close it first.
        QTRY_VERIFY(openMenu() == form->PopupMenu1->menu());
    }
    void rightClickLabel(int row) {
        rightClick(form->row(row).label, form->row(row).label->rect().center());
    }
    // "1" for an enabled item, "0" for a disabled one, in menu order.
    QString itemStates() {
        QString s;
        // Separators add no digit, so the string has 25 digits: 8 conversions, 8 parts, 8 date
        // forms and the address item. A new menu item shifts the digits after it in each expected
        // string.
        for (auto& item : menuItem(*form, "Formats1")->Items())
            if (!item->IsSeparator()) s += item->Enabled() ? u'1' : u'0';
        return s;
    }
    // Looks the item up by component name, since the caption itself changes with the text the item
    // would copy.
    QString caption(const char* item) {
        return form->PopupMenu1->Find(QString::fromLatin1(item))->Caption();
    }

private slots:
    // When this check fails, QtTest does not run the test function, so the tests can use the form
    // without testing it for null.
    void init() { QVERIFY(openWindow()); }
    void cleanup() {
        // A test may end with its menu still open, by design or at a failed check. The menu goes
        // first because it belongs to the form.
        closeMenu();
        closeWindow();
    }

    void itemsApplyToTheRightClickedRow() {
        // 半角 全角 カタカナ ひらがな 半角カナ 区切りなし 半角で区切りなし 標準文字,
        // 1 2 3 都道府県 市区町村 町域・番地 建物 都道府県より後,
        // 満年齢 西暦 和暦 数字8桁 年/月/日 年 月 日, 住所を入力
        const struct {
            int row;
            const char* text;
            const char* states;
        } cases[] = {
            {3, "100-0001",
             "01000110"
             "11000000"
             "00000000"
             "1"},
            {3, "1600023",
             "01000000"
             "11000000"
             "00000000"
             "1"},
            {6, "09012345678",
             "01000000"
             "11100000"
             "00000000"
             "0"},
            {1, "ヤマダ　タロウ",
             "10011110"
             "11000000"
             "00000000"
             "0"},
            {2, "やまだ",
             "00101000"
             "00000000"
             "00000000"
             "0"},
            {8, "２０００／４／１",
             "10001010"
             "00000000"
             "11111111"
             "0"},
            {4, "東京都港区芝公園４－２－８　東京タワー",
             "10011000"
             "11111111"
             "00000000"
             "0"},
            {13, "㈱山田",
             "00000001"
             "00000000"
             "00000000"
             "0"},
            {13, "",
             "00000000"
             "00000000"
             "00000000"
             "0"},
        };
        // Parts do not depend on separators: "1600023" has none and still enables parts 1 and 2,
        // while "09012345678" enables three. The date "２０００／４／１" turns on the whole third group.
        for (const auto& c : cases) {
            form->row(c.row).combo->SetText(QString::fromUtf8(c.text));
            rightClickLabel(c.row);
            QCOMPARE(form->PopupRow(), c.row);
            // An empty text, as in the last case, has nothing to convert, so the submenu itself is
            // disabled along with its items.
            QCOMPARE(menuItem(*form, "Formats1")->Enabled(), *c.text != 0);
            QCOMPARE(itemStates(), QString::fromLatin1(c.states));
            closeMenu();
        }
    }

    void itemCopiesConvertedAndLeavesTheRow() {
        // The history holds two entries, so a copy that added, removed or reordered one would show
        // in the checks at the end.
        setRow(*form, 3, QStringLiteral("１００ー０００１"),
               {QStringLiteral("１００ー０００１"), QStringLiteral("1")});
        form->row(3).combo->setCurrentIndex(1);
        form->row(3).combo->SetText(QStringLiteral("１００ー０００１"));
        // Taken after SetText, so the later comparison is with whatever index that call left, not
        // with an assumed value.
        const int index = form->row(3).combo->ItemIndex();
        QApplication::clipboard()->setText(QStringLiteral("before"));
        rightClickLabel(3);
        // The long vowel mark between the digits becomes a hyphen in the half-width form:
        // "１００ー０００１" gives "100-0001".
        form->PopupMenu1->Find(QStringLiteral("Halfwidth1"))->action()->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("100-0001"));
        closeMenu();
        rightClickLabel(3);
        form->PopupMenu1->Find(QStringLiteral("Part2"))->action()->trigger();
        // A part is copied as it was typed: the mark separates the parts, but the digits stay
        // full-width.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("０００１"));
        TComboBox* c = form->row(3).combo;
        QCOMPARE(c->Text(), QStringLiteral("１００ー０００１"));
        QCOMPARE(c->Items()->Count(), 2);
        // The list holds Windows-932 bytes, so the entry is decoded before it is compared.
        QCOMPARE(Cp932::decode(c->Items()->Get(0)), QStringLiteral("１００ー０００１"));
        QCOMPARE(c->ItemIndex(), index);
        QCOMPARE(form->row(3).hint, QString());
    }

    void disabledOffTheLabels() {
        form->row(13).combo->SetText(QStringLiteral("abc"));
        // Shows the submenu enabled first, so that the disabled state found below is a real change
        // and not just how the menu starts.
        rightClickLabel(13);
        QVERIFY(menuItem(*form, "Formats1")->Enabled());
        closeMenu();
        // The strip below the last label, and the notification-area icon's
        // opening (no control), act on no row.
        rightClick(form->Panel2, QPoint(20, form->Panel2->height() - 1));
        QCOMPARE(form->PopupRow(), -1);
        QVERIFY(!menuItem(*form, "Formats1")->Enabled());
        QCOMPARE(itemStates(), QStringLiteral("0000000000000000000000000"));
        closeMenu();
        // Makes row 13 the last row clicked, so the direct Popup call that follows has an old row
        // to forget.
        rightClickLabel(13);
        closeMenu();
        form->PopupMenu1->Popup(10, 10);
        QTRY_VERIFY(openMenu() == form->PopupMenu1->menu());
        QVERIFY(!menuItem(*form, "Formats1")->Enabled());
        QApplication::clipboard()->setText(QStringLiteral("before"));
        // Click is called on the item directly, without the menu's own handling of disabled
        // entries. The marker staying on the clipboard shows that the item did nothing.
        form->PopupMenu1->Find(QStringLiteral("Fullwidth1"))->Click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    }

    void addressPartsCopyTheirPart() {
        const struct {
            const char* zip;
            const char* address;
            // 都道府県|市区町村|町域・番地|建物|都道府県より後, as Japan Post names them
            const char* parts;
        } cases[] = {
            {"", "東京都港区芝公園４－２－８　東京タワー",
             "東京都|港区|芝公園４－２－８|東京タワー|港区芝公園４－２－８　東京タワー"},
            {"", "北海道札幌市中央区北1条西2丁目1-1札幌ビル5F",
             "北海道|札幌市中央区|北1条西2丁目1-1|札幌ビル5F|札幌市中央区北1条西2丁目1-"
             "1札幌ビル5F"},
            {"", "長野県北安曇郡白馬村北城1234",
             "長野県|北安曇郡白馬村|北城1234||北安曇郡白馬村北城1234"},
            {"", "千葉県市原市市場2830番地", "千葉県|市原市|市場2830番地||市原市市場2830番地"},
            // without the prefecture: the postal code's names, else the table's
            {"105-0011", "港区芝公園4-2-8", "|港区|芝公園4-2-8||"},
            {"", "港区芝公園4-2-8", "|港区|芝公園4-2-8||"},
            {"", "山田 太郎", "||||"},
        };
        // The postal code table is read from the source tree through a compile-time path, so the
        // expected municipality names depend on that data file.
        form->SetPostalCodes(PostalCodes::Directory(PIRUM_SOURCE_DIR "/Postal/postal-codes.dat"));
        const char* items[] = {"Prefecture1", "Municipality1", "Town1", "Building1",
                               "AfterPrefecture1"};
        for (const auto& c : cases) {
            // Set even when empty, so that one case's postal code cannot help to split the next
            // case's address.
            form->row(3).combo->SetText(QString::fromUtf8(c.zip));
            form->row(4).combo->SetText(QString::fromUtf8(c.address));
            QStringList copied;
            for (const char* item : items) {
                // The marker is put back before each item. If it is still there afterwards,
                // nothing was copied, and that part counts as empty between the bars.
                QApplication::clipboard()->setText(QStringLiteral("before"));
                rightClickLabel(4);
                form->PopupMenu1->Find(QString::fromLatin1(item))->Click();
                const QString text = QApplication::clipboard()->text();
                copied << (text == u"before" ? QString() : text);
                closeMenu();
            }
            // The order of the item names has to match the order of the expected parts. Without a
            // prefecture, "港区芝公園4-2-8" gives "|港区|芝公園4-2-8||": the first part is empty, and so is
            // the text after the prefecture.
            QCOMPARE(copied.join(u'|'), QString::fromUtf8(c.parts));
        }
    }

    void itemsShowWhatTheyCopy() {
        form->row(6).combo->SetText(QStringLiteral("０９８５１２３４５６"));
        rightClickLabel(6);
        // The preview follows a tab in the caption and is the text the item would copy: converted
        // here, but still full-width for the numbered parts below.
        QCOMPARE(caption("Halfwidth1"), QStringLiteral("半角(&H)\t0985123456"));
        QCOMPARE(caption("Part1"), QStringLiteral("1番目(&1)\t０９８５"));
        QCOMPARE(caption("Part2"), QStringLiteral("2番目(&2)\t１２"));
        QCOMPARE(caption("Katakana1"), QStringLiteral("カタカナ(&K)")); // disabled: no preview
        // What the open menu shows is the item's caption.
        QCOMPARE(form->PopupMenu1->Find(QStringLiteral("Halfwidth1"))->action()->text(),
                 QStringLiteral("半角(&H)\t0985123456"));
        closeMenu();
        // Long texts are cut with …; an "&" shows as itself, not as an access key.
        form->row(13).combo->SetText(
            QStringLiteral("ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ"));
        rightClickLabel(13);
        // The preview keeps 23 letters, A to W, and then the ellipsis.
        QCOMPARE(caption("Halfwidth1"), QStringLiteral("半角(&H)\tABCDEFGHIJKLMNOPQRSTUVW…"));
        closeMenu();
        form->row(13).combo->SetText(
            QStringLiteral("ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶ😀ＸＹＺ"));
        rightClickLabel(13);
        // The emoji takes two UTF-16 units. After the 22 letters A to V only one more unit would
        // fit, so the whole character is left out rather than cut in half.
        QCOMPARE(caption("Halfwidth1"), QStringLiteral("半角(&H)\tABCDEFGHIJKLMNOPQRSTUV…"));
        closeMenu();
        form->row(13).combo->SetText(QStringLiteral("Ｒ＆Ｄ"));
        rightClickLabel(13);
        QCOMPARE(caption("Halfwidth1"), QStringLiteral("半角(&H)\tR&&D"));
        closeMenu();
        // Off the labels the items show their captions alone.
        form->PopupMenu1->Popup(10, 10);
        QTRY_VERIFY(openMenu() == form->PopupMenu1->menu());
        QCOMPARE(caption("Halfwidth1"), QStringLiteral("半角(&H)"));
    }

    void kanaRowsFillEachOther() {
        const struct {
            int row;
            const char* text;
            bool enter;         // Enter, else the register button
            const char* before; // the other kana row's text and history
            const char* kana;   // ナマエ's text afterwards
            const char* hira;   // なまえ's text afterwards
        } cases[] = {
            {1, "ヤマダ　タロウ", true, "", "ヤマダ　タロウ", "やまだ　たろう"},
            {2, "やまだ", false, "", "ヤマダ", "やまだ"},
            {1, "イチロー", true, "", "イチロー", "いちろー"},
            {1, "ｳﾞｨﾄﾝ", false, "", "ｳﾞｨﾄﾝ", "ヴぃとん"},
            {1, "ヤマダ", true, "やまだはなこ", "ヤマダ", "やまだはなこ"},
            {1, "old", true, "", "old", ""}, // already registered: nothing new
            {0, "山田", true, "", "", ""},
        };
        for (const auto& c : cases) {
            const QString text = QString::fromUtf8(c.text);
            // For the kana rows this is the opposite one. For row 0 it is row 2, and both kana
            // rows are expected to stay empty.
            const int other = c.row == 2 ? 1 : 2;
            // Both kana rows are emptied before the case's own values go in, so nothing from the
            // previous case is left to block or fake a filling.
            setRow(*form, 1, QString(), {});
            setRow(*form, 2, QString(), {});
            // The typed row starts with "OLD" in its history. Typing "old" matches it despite the
            // case, so nothing is registered and the other row stays empty.
            setRow(*form, c.row, QString(), {QStringLiteral("OLD")});
            setRow(*form, other, QString::fromUtf8(c.before), {});
            TComboBox* combo = form->row(c.row).combo;
            combo->setFocus();
            // Kana have no Qt key code, so each character travels as the text of a key event. This
            // goes one UTF-16 unit at a time, which suits these cases because none of them
            // contains a surrogate pair.
            for (QChar ch : text)
                QTest::sendKeyEvent(QTest::Click, combo, Qt::Key_unknown, QString(ch),
                                    Qt::NoModifier);
            if (c.enter)
                QTest::keyClick(combo, Qt::Key_Return);
            else
                QTest::mouseClick(form->row(c.row).registerButton, Qt::LeftButton);
            QCOMPARE(form->row(1).combo->Text(), QString::fromUtf8(c.kana));
            // A row that already has text keeps it: "やまだはなこ" survives the registering of "ヤマダ". In
            // "ヴぃとん" the first character stays katakana while the rest becomes hiragana.
            QCOMPARE(form->row(2).combo->Text(), QString::fromUtf8(c.hira));
            QCOMPARE(form->row(other).combo->Items()->Count(), 0); // offered, not registered
        }
    }

    void copyShowsABriefSignWithoutTakingTheFocus() {
        form->row(6).combo->SetText(QStringLiteral("03-1234-5678"));
        form->activateWindow();
        QVERIFY(shownNote().isEmpty());
        rightClickLabel(6);
        closeMenu(); // the menu closes before its item runs
        // The focus is put on a row other than the copied one, so the check below would notice if
        // the sign or the copy moved it.
        form->row(9).combo->setFocus();
        form->PopupMenu1->Find(QStringLiteral("Part3"))->action()->trigger();
        // The item still acts on row 6 although the menu has closed and row 9 has the focus: the
        // third part of "03-1234-5678" is "5678".
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("5678"));
        QCOMPARE(shownNote(), QStringLiteral("コピーしました"));
        QCOMPARE(QApplication::focusWidget(), form->row(9).combo);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // Ten seconds is the upper limit of the wait, not the time the sign is expected to last.
        QTRY_VERIFY_WITH_TIMEOUT(shownNote().isEmpty(), 10000); // it goes by itself
        // A plain left click on the label copies the whole text as typed and shows the same sign
        // again, after the first one has gone.
        QTest::mouseClick(form->row(6).label, Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("03-1234-5678"));
        QCOMPARE(shownNote(), QStringLiteral("コピーしました"));
    }
};

// The tests create widgets, so a QApplication has to exist first. The test object is declared last
// and is therefore destroyed before both application objects.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TApplication application;
    CopyFormatsWindowTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_copyformats.moc"
