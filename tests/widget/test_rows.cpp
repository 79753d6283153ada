// The fourteen personal-data rows on the real window, offscreen.
#include "Platform/Vcl/TComboBox.h"
#include "Platform/Vcl/TPanel.h"
#include "Unit1/TForm1.h"
#include "support/WindowFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTextLayout>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {
// What the drop-down does when the user picks item i from its list.
void userPick(TComboBox* c, int i) {
    // setCurrentIndex doesn't emit activated, which QComboBox keeps for the user's own choice. The
    // index is set first because a slot on activated may already read it.
    c->setCurrentIndex(i);
    emit c->activated(i);
}
} // namespace

// QObject has to be the first base for moc. Rows are numbered from 0, while the object names count
// from 1. Each test starts on a newly opened window, and several rely on its lists being empty.
// Three things are checked apart throughout: the list of values, the text in the box, and the hint
// behind the label's tooltip, since an action may change one and leave the others.
class RowsTest : public QObject, WindowFixture {
    Q_OBJECT

private slots:
    void init() { QVERIFY(openWindow()); }
    void cleanup() { closeWindow(); }

    void layout() {
        QCOMPARE(form->windowTitle(), QStringLiteral("Pirum"));
        QCOMPARE(form->size(), QSize(393, 338));
        QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(form->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(form->font().pixelSize(), 12);
        QCOMPARE(form->pos(), QPoint(198, 109));
        // The spaces inside the captions are full-width and part of the text compared.
        const QStringList captions{"名　前",   "ナマエ",   "なまえ",    "郵便番号", "住　所",
                                   "市区町村", "電話番号", "性　別",    "年　齢",   "職　業",
                                   "勤務先",   "E-Mail",   "ＨＰ(URL)", "その他"};
        // Each row's place, written out: a label overlaps the next by a
        // pixel; the row's box and buttons sit two pixels below its top.
        const int tops[] = {0, 24, 48, 72, 96, 120, 144, 168, 192, 216, 240, 264, 288, 312};
        // The 14 rows step by 24 pixels; the last label ends at 312 + 25 = 337, inside the
        // window's height of 338.
        for (int i = 0; i < RowCount; ++i) {
            auto& r = form->row(i);
            QCOMPARE(r.label->text(), captions[i]);
            QCOMPARE(r.label->geometry(), QRect(0, tops[i], 57, 25));
            // Where the end-to-end tests click a label and a box.
            QCOMPARE(form->childAt(28, tops[i] + 12), r.label);
            // childAt returns the innermost widget, which may be the box's line edit, hence the
            // ancestor test. 57 is where Panel3 begins, so the point lies 100 pixels into the box.
            QVERIFY(r.combo->isAncestorOf(form->childAt(57 + 100, tops[i] + 12)));
            QCOMPARE(r.label->parentWidget(), form->Panel2);
            QCOMPARE(r.combo->objectName(), QStringLiteral("ComboBox%1").arg(i + 1));
            QCOMPARE(r.combo->geometry(), QRect(0, tops[i] + 2, 273, 20));
            QCOMPARE(r.combo->maxVisibleItems(), 8);
            QCOMPARE(r.registerButton->objectName(), QStringLiteral("SpeedButton%1").arg(i + 1));
            QCOMPARE(r.registerButton->text(), QStringLiteral("登録"));
            QCOMPARE(r.registerButton->geometry(), QRect(274, tops[i] + 2, 30, 20));
            // The buttons share one run of names: SpeedButton1 to 14 register, 15 to 28 delete.
            QCOMPARE(r.deleteButton->objectName(), QStringLiteral("SpeedButton%1").arg(i + 15));
            QCOMPARE(r.deleteButton->text(), QStringLiteral("削除"));
            QCOMPARE(r.deleteButton->geometry(), QRect(304, tops[i] + 2, 30, 20));
            // Without focus on click, the button leaves the keyboard with the box being edited and
            // stays out of the tab order checked below.
            QCOMPARE(r.registerButton->focusPolicy(), Qt::NoFocus);
            QVERIFY(r.registerButton->autoRaise());
        }
        QCOMPARE(form->row(0).label->objectName(), QStringLiteral("Button1_NKanji"));
        QCOMPARE(form->row(12).label->objectName(), QStringLiteral("Button13_HP"));
        // The two panels fill the width: 57 + 336 = 393. Boxes and buttons are placed relative to
        // Panel3, where the delete button ends at 304 + 30 = 334.
        QCOMPARE(form->Panel3->geometry(), QRect(57, 0, 336, 338));
        QCOMPARE(form->Panel2->width(), 57);
    }

    void focusOrder() {
        // Label buttons 1..14, then the drop-downs 1, 2, 4, ..., 14 and last 3.
        QStringList expected;
        for (int i = 0; i < RowCount; ++i)
            expected << form->row(i).label->objectName();
        // Row index 2 is visited last, although it stands third on the window.
        for (int i : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 2})
            expected << form->row(i).combo->objectName();
        QStringList chain;
        QWidget* w = form->row(0).label;
        // 28 stops: fourteen labels and fourteen boxes. The inner loop passes over what Tab can't
        // reach, and over widgets with a focus proxy, such as the line edit inside an editable
        // combo box, which would otherwise count as a second stop.
        for (int n = 0; n < 28; ++n, w = w->nextInFocusChain()) {
            while (w->focusPolicy() == Qt::NoFocus || !w->isVisible() || w->focusProxy())
                w = w->nextInFocusChain();
            chain << w->objectName();
        }
        QCOMPARE(chain, expected);
    }

    // A box shows its row: the row's text and list whoever changes them,
    // and what is typed into it is the row's text. (What a register, a
    // pick and a delete do to a row is the row model's own test.)
    void theBoxShowsItsRow() {
        // The list goes from A, B to 見本, A, B on registering, to B, 見本, A on Pick(2), and to 見本, A
        // on Delete(0), which also empties the text. Changes made on the model have to reach the
        // box without any call on the widget.
        TComboBox* c = combo(4);
        RowModel& row = form->Data().Row(4);
        setItems(c, {"A", "B"});
        c->setFocus();
        typeText(c, QStringLiteral("ab"));
        QCOMPARE(row.Text(), QStringLiteral("ab"));
        row.SetText(QStringLiteral("見本"));
        QCOMPARE(c->lineEdit()->displayText(), QStringLiteral("見本"));
        QVERIFY(row.Register(false));
        QCOMPARE(c->count(), 3);
        QCOMPARE(c->itemText(0), QStringLiteral("見本"));
        QVERIFY(row.Pick(2));
        QCOMPARE(c->count(), 3);
        QCOMPARE(c->itemText(0), QStringLiteral("B"));
        QCOMPARE(c->lineEdit()->displayText(), QStringLiteral("B"));
        row.Delete(0);
        QCOMPARE(c->count(), 2);
        QCOMPARE(c->itemText(0), QStringLiteral("見本"));
        QCOMPARE(c->lineEdit()->displayText(), QString());
        // A pick from the box's list is the row's.
        userPick(c, 1);
        QCOMPARE(row.Text(), QStringLiteral("A"));
        // Get returns the stored bytes in Windows-932, so they are decoded before comparing.
        QCOMPARE(Cp932::decode(row.Get(0)), QStringLiteral("A"));
    }

    // The value picked stays the one picked while the list changes under
    // it: 削除 then removes that value, not the one now at its place.
    void deleteRemovesThePickedValueAfterTheListChanged() {
        // Picking B gives B, A, C; registering puts new in front, so B now stands at 1. Deleting
        // by the old place 0 would take away new instead of B.
        TComboBox* c = combo(6);
        setItems(c, {"A", "B", "C"});
        // Shows the first value in the box without picking it, as after a start.
        form->ShowCurrentValue(6);
        userPick(c, 1); // B, now first
        c->SetText(QStringLiteral("new"));
        QTest::mouseClick(form->row(6).registerButton, Qt::LeftButton);
        QCOMPARE(itemsOf(c), (QStringList{"new", "B", "A", "C"}));
        QCOMPARE(c->Text(), QStringLiteral("new"));
        QTest::mouseClick(form->row(6).deleteButton, Qt::LeftButton);
        QCOMPARE(itemsOf(c), (QStringList{"new", "A", "C"}));
        // Deleting empties the box even though the text in it was new and not the deleted B.
        QCOMPARE(c->Text(), QString());
    }

    void registerButtonPutsNewTextFirstOnly_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("after");
        // The new value is the current one: entry 0 of the file's list.
        QTest::newRow("new text goes first")
            << QStringList{"A", "B"} << "C" << QStringList{"C", "A", "B"};
        // Values are matched without regard to case, so abc adds nothing beside ABC and the older
        // spelling stays in the list.
        QTest::newRow("other case exists") << QStringList{"ABC"} << "abc" << QStringList{"ABC"};
    }
    void registerButtonPutsNewTextFirstOnly() {
        QFETCH(QStringList, before);
        QFETCH(QString, typed);
        QFETCH(QStringList, after);
        TComboBox* c = combo(4);
        setItems(c, before);
        // Set to a known value so that the last check can tell that registering leaves the hint
        // alone.
        form->SetHint(4, QStringLiteral("hint"));
        c->SetText(typed);
        QTest::mouseClick(form->row(4).registerButton, Qt::LeftButton);
        QCOMPARE(itemsOf(c), after);
        // The box keeps the typed spelling, also when the list holds it in another case.
        QCOMPARE(c->Text(), typed);
        // -1 means that no item is picked: registering puts the value first but doesn't select it.
        QCOMPARE(c->ItemIndex(), -1);
        QCOMPARE(form->row(4).hint, QStringLiteral("hint"));
    }

    void enterKeyRule_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("new text first") << QStringList{"A"} << "b" << QStringList{"b", "A"};
        QTest::newRow("abc against ABC") << QStringList{"ABC"} << "abc" << QStringList{"ABC"};
    }
    // Enter has to give the same result as the register button. A plain editable QComboBox would
    // insert the text itself, by default at the end of the list, so the exact order here also
    // shows that this doesn't happen.
    void enterKeyRule() {
        QFETCH(QStringList, before);
        QFETCH(QString, typed);
        QFETCH(QStringList, after);
        TComboBox* c = combo(1);
        setItems(c, before);
        c->setFocus();
        typeText(c, typed);
        QTest::keyClick(c, Qt::Key_Return);
        QCOMPARE(itemsOf(c), after);
        QCOMPARE(c->Text(), typed);
        // Even with the value now first in the list, the text counts as typed and not as picked.
        QCOMPARE(c->ItemIndex(), -1);
        // Enter on a text already there must not pick it either.
        QTest::keyClick(c, Qt::Key_Return);
        QCOMPARE(itemsOf(c), after);
        QCOMPARE(c->ItemIndex(), -1);
    }

    // No row completes what is typed from its history, whichever row was
    // built first or is typed into first.
    void typedTextIsNeverCompleted() {
        // A widget gets the keyboard focus only in the active window, and the loop checks
        // hasFocus.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // The last row, the first and one between, with the last typed into first, so neither the
        // order of building nor that of use can hide a completer.
        for (int i : {RowCount - 1, 0, 5}) {
            TComboBox* c = combo(i);
            QVERIFY(!c->completer());
            setItems(c, {"abcdef", "ab-xyz", "見本太郎"});
            c->setFocus();
            QVERIFY(c->lineEdit()->hasFocus());
            // abc is the start of abcdef: inline completion would add def as selected text, which
            // the next two checks would catch. 見本 does the same for 見本太郎.
            typeText(c, QStringLiteral("abc"));
            QCOMPARE(c->Text(), QStringLiteral("abc"));
            QVERIFY(!c->lineEdit()->hasSelectedText());
            c->SetText(QString());
            typeText(c, QStringLiteral("見本"));
            QCOMPARE(c->Text(), QStringLiteral("見本"));
            QVERIFY(!c->lineEdit()->hasSelectedText());
            QCOMPARE(itemsOf(c), QStringList({"abcdef", "ab-xyz", "見本太郎"}));
        }
    }

    void enterKeyIsSwallowedOnlyWhenAppending() {
        TComboBox* c = combo(0);
        // EnterKey takes the key by reference; setting it to 0 tells the caller that the key is
        // used up.
        QChar key(13);
        c->SetText(QStringLiteral("x"));
        form->EnterKey(0, key);
        QCOMPARE(key, QChar(0));
        key = QChar(13);
        // The value x is in the list by now, so nothing is added and the 13 is left for others to
        // handle.
        form->EnterKey(0, key); // now in the history
        QCOMPARE(key, QChar(13));
        key = QChar(u'y');
        c->SetText(QStringLiteral("new"));
        form->EnterKey(0, key);
        QCOMPARE(key, QChar(u'y'));
        // The key y is not Enter, so the text new was not registered and x is still alone.
        QCOMPARE(c->Items()->Count(), 1);
    }

    void enterWithOpenListKeepsItOpen() {
        TComboBox* c = combo(2);
        setItems(c, {"A"});
        c->SetText(QStringLiteral("new"));
        c->showPopup();
        QTRY_VERIFY(c->view()->isVisible());
        // The key goes to the list's view, which has the keyboard while the popup is open. Enter
        // there would normally choose the highlighted line and close the list; here it registers
        // the text in the box.
        QTest::keyClick(c->view(), Qt::Key_Return);
        QCOMPARE(itemsOf(c), (QStringList{"new", "A"}));
        QVERIFY(c->view()->isVisible());
        c->hidePopup();
    }

    void enterWithOpenListGrowsItToShowTheNewItem_data() {
        QTest::addColumn<int>("before");
        QTest::newRow("one item") << 1;
        QTest::newRow("six items") << 6;
        // The limit is eight lines. Growing from 1 to 2 or from 6 to 7 needs a taller list, while
        // 8 to 9 must leave the height alone and scroll.
        QTest::newRow("eight items: the list scrolls") << 8;
    }
    void enterWithOpenListGrowsItToShowTheNewItem() {
        QFETCH(int, before);
        TComboBox* c = combo(2);
        QStringList items;
        for (int i = 0; i < before; ++i)
            items << QStringLiteral("item %1").arg(i);
        setItems(c, items);
        // The box gets the focus in an active window before the popup opens, as when a user works
        // in it.
        form->activateWindow();
        c->setFocus();
        c->SetText(QStringLiteral("new"));
        c->showPopup();
        QTRY_VERIFY(c->view()->isVisible());
        QTest::keyClick(c->view(), Qt::Key_Return);
        QCOMPARE(c->Items()->Count(), before + 1);
        QVERIFY(c->view()->isVisible());
        // The new first item is shown whole, and the list has at most eight lines.
        const QRect shown = c->view()->visualRect(c->view()->model()->index(0, 0));
        // contains holds only when the whole rectangle lies inside, so a new item cut off at the
        // top or bottom fails. The message gives the numbers, since offscreen there is nothing to
        // look at.
        QVERIFY2(c->view()->viewport()->rect().contains(shown),
                 qPrintable(QStringLiteral("item at %1..%2, list %3 high")
                                .arg(shown.top())
                                .arg(shown.bottom())
                                .arg(c->view()->viewport()->height())));
        // Less than nine line heights leaves room for eight lines and a little margin, but not for
        // a ninth line.
        QVERIFY(c->view()->viewport()->height() < 9 * shown.height());
        c->hidePopup();
    }

    void longItemsHaveTheirWholeValueAsTooltip() {
        TComboBox* c = combo(4);
        const QString longValue = QStringLiteral(
            "東京都千代田区見本町一丁目二番三号 見本ビルディング四階 見本株式会社 総務部");
        setItems(c, {QStringLiteral("短い"), longValue});
        c->showPopup();
        QTRY_VERIFY(c->view()->isVisible());
        const QAbstractItemModel* m = c->view()->model();
        QCOMPARE(m->data(m->index(1, 0), Qt::ToolTipRole).toString(), longValue);
        // An invalid QVariant, not an empty string: the short item has no tooltip at all.
        QCOMPARE(m->data(m->index(0, 0), Qt::ToolTipRole), QVariant());
        c->hidePopup();
    }

    void registrationShowsWhatIsKept_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Windows-932 as Microsoft maps it has the full-width tilde (U+FF5E) but not the wave dash
        // (U+301C). The typed dash is therefore replaced instead of refused, and the box must show
        // the replacement.
        QTest::newRow("wave dash") << QStringLiteral("1〜3") << QStringLiteral("1～3");
        QTest::newRow("kept as typed") << QStringLiteral("見本～－") << QStringLiteral("見本～－");
    }
    void registrationShowsWhatIsKept() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        // By the register button and by Enter, on a row of its own each.
        combo(5)->SetText(typed);
        // Row 5 goes through the button and row 6 through Enter; the loop below then expects the
        // same of both.
        QTest::mouseClick(form->row(5).registerButton, Qt::LeftButton);
        combo(6)->setFocus();
        combo(6)->SetText(typed);
        QTest::keyClick(combo(6), Qt::Key_Return);
        for (int row : {5, 6}) {
            QCOMPARE(itemsOf(combo(row)), QStringList{kept});
            QCOMPARE(combo(row)->Text(), kept);
            // A click on the label copies the row's text, so list, box and clipboard must agree on
            // the kept form.
            QTest::mouseClick(form->row(row).label, Qt::LeftButton);
            QCOMPARE(QApplication::clipboard()->text(), kept);
        }
    }

    void refusedCharacterIsNamedWithItsCodePoint_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // 吉 can be stored, so the message has to name the second character. That one takes two
        // UTF-16 units, yet must appear as the single code point U+20BB7 and not as two halves.
        // U+2068 and U+2069 around it isolate its writing direction from the rest of the sentence.
        QTest::newRow("outside the BMP")
            << QStringLiteral("吉") + QString::fromUcs4(U"\U00020BB7")
            << QString::fromUcs4(U"「\u2068\U00020BB7\u2069」(U+20BB7) は保存できない文字です");
    }
    void refusedCharacterIsNamedWithItsCodePoint() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        combo(9)->SetText(typed);
        QTest::mouseClick(form->row(9).registerButton, Qt::LeftButton);
        // The fixture collects each error as title, bar and text.
        QCOMPARE(folder->errors, QStringList{QStringLiteral("Pirum|") + message + u'.'});
        QCOMPARE(combo(9)->Items()->Count(), 0);
        // The refused text stays in the box, where the user can correct it.
        QCOMPARE(combo(9)->Text(), typed);
    }

    // Control characters are no part of what a form takes, and a NUL would
    // end the value for a program that reads the file; a tab is kept.
    void controlCharactersAreRefused_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        // The length 5 is given because fromUtf16 would otherwise stop at the NUL and yield ab,
        // which is a valid value.
        QTest::newRow("NUL") << QString::fromUtf16(u"ab\0cd", 5) << "0000";
        QTest::newRow("next line (C1)") << QString::fromUtf16(u"a\u0085b") << "0085";
    }
    void controlCharactersAreRefused() {
        QFETCH(QString, typed);
        QFETCH(QString, code);
        const QString said = "Pirum|制御文字 (U+" + code + ") は登録できません.";
        // By the register button and by Enter.
        combo(9)->SetText(typed);
        QTest::mouseClick(form->row(9).registerButton, Qt::LeftButton);
        combo(10)->setFocus();
        combo(10)->SetText(typed);
        QTest::keyClick(combo(10), Qt::Key_Return);
        // One message per attempt; the same text twice shows that both ways apply the same rule.
        QCOMPARE(folder->errors, (QStringList{said, said}));
        for (int row : {9, 10}) {
            QCOMPARE(combo(row)->Items()->Count(), 0);
            QCOMPARE(combo(row)->Text(), typed);
        }
        // Closing saves the file. Row 9 is stored under JobName, so its entry 0 must be missing.
        form->FormClose();
        QVERIFY(!readFile(folder->file("Pirum.ini")).contains("JobName.0"));
        // A tab is no control character here: kept.
        combo(9)->SetText(QStringLiteral("a\tb"));
        QTest::mouseClick(form->row(9).registerButton, Qt::LeftButton);
        QCOMPARE(itemsOf(combo(9)), QStringList{"a\tb"});
        // Still the two earlier errors: the tab raised none.
        QCOMPARE(folder->errors.size(), 2);
    }

    // A file saved as Unicode holds characters Windows-932 has not, and
    // still no control characters.
    void controlCharactersAreRefusedInAUnicodeFileToo() {
        // The window is closed before its folder is replaced, and the new file is in place before
        // showWindow, which reads it at the start. The byte order mark makes it a Unicode file.
        closeWindow();
        folder = std::make_unique<ProgramFolder>();
        writeFile(folder->file("Pirum.ini"), "\xEF\xBB\xBF[Etc]\r\nEtc.Count=0\r\n");
        QVERIFY(showWindow());
        // The same character that a Windows-932 file refuses is accepted here, so the refusal that
        // follows can't be put down to the character set.
        const QString yoshida = QString::fromUcs4(U"\U00020BB7田");
        combo(13)->SetText(yoshida);
        QTest::mouseClick(form->row(13).registerButton, Qt::LeftButton);
        QCOMPARE(itemsOf(combo(13)), QStringList{yoshida});
        combo(13)->SetText(QString::fromUtf16(u"ab\0cd", 5));
        QTest::mouseClick(form->row(13).registerButton, Qt::LeftButton);
        QCOMPARE(folder->errors, QStringList{"Pirum|制御文字 (U+0000) は登録できません."});
        QCOMPARE(itemsOf(combo(13)), QStringList{yoshida});
    }

    // A file edited by hand with a NUL and an escape in its values: they
    // show and copy whole, and a save of another row leaves their lines.
    void controlBytesFromTheFileAreKept() {
        // A char array, because the NULs are part of the content. Its size less one drops the
        // literal's own terminator; a length found by strlen would end at the first NUL, after
        // JPName.0=ab.
        const char bytes[] = "[Name]\r\nJPName.Count=1\r\nJPName.0=ab\0cd\r\n"
                             "KNName.Count=0\r\nHRName.Count=0\r\n"
                             "[Job]\r\nJobName.Count=2\r\nJobName.0=\x1b[1mx\r\n"
                             "JobName.1=tail\0\r\nJobAdd.Count=0\r\n";
        const QByteArray file(bytes, sizeof bytes - 1);
        closeWindow();
        folder = std::make_unique<ProgramFolder>();
        writeFile(folder->file("Pirum.ini"), file);
        QVERIFY(showWindow());
        QCOMPARE(combo(0)->Text(), QString::fromUtf16(u"ab\0cd", 5));
        form->CopyText(0);
        QCOMPARE(QApplication::clipboard()->text(), QString::fromUtf16(u"ab\0cd", 5));
        // The second value ends in a NUL, so its length of 5 is given to keep that last character
        // in the comparison.
        QCOMPARE(itemsOf(combo(9)), (QStringList{QString::fromUtf16(u"\u001b[1mx"),
                                                 QString::fromUtf16(u"tail\0", 5)}));
        // Row 6 has no lines in this file; registering there forces a save that has something new
        // to write.
        combo(6)->setFocus();
        combo(6)->SetText(QStringLiteral("03-1234-5678"));
        QTest::keyClick(combo(6), Qt::Key_Return);
        form->FormClose();
        const QByteArray saved = readFile(folder->file("Pirum.ini"));
        // The whole old content must come back byte for byte at the start, with the new Phone
        // lines after it.
        QVERIFY2(saved.startsWith(file), saved.toPercentEncoding().constData());
        QVERIFY(saved.contains("Phone.0=03-1234-5678\r\n"));
        QVERIFY(folder->errors.isEmpty());
    }

    // A value holding a right-to-left override (U+202E) is refused in words
    // that read the right way: laid out by the toolkit's bidirectional
    // algorithm, the sentence runs left to right after the character too.
    void refusalOfAnOverrideReadsTheRightWay() {
        combo(9)->SetText(QStringLiteral("ab\u202Ecd"));
        QTest::mouseClick(form->row(9).registerButton, Qt::LeftButton);
        QCOMPARE(folder->errors.size(), 1);
        // Drops the title and the bar, leaving the sentence as the user sees it.
        const QString text = folder->errors[0].mid(folder->errors[0].indexOf(u'|') + 1);
        const QString sentence = QStringLiteral(") は保存できない文字です");
        const qsizetype from = text.indexOf(sentence);
        // Not found would be -1, and 0 would mean that nothing stands before this part.
        QVERIFY(from > 0);
        QTextLayout layout(text, form->font());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // Wide enough to keep the message on one line; positions on different lines couldn't be
        // compared by x.
        line.setLineWidth(100000);
        layout.endLayout();
        QCOMPARE(layout.lineCount(), 1);
        QVERIFY(line.cursorToX(0) < line.cursorToX(int(from)));
        // In text running left to right, each cursor position lies right of the one before. If the
        // override reached this far, x would fall as the index rises. The loop stops at the last
        // pair inside the sentence.
        for (qsizetype i = from; i + 1 < from + sentence.size(); ++i)
            QVERIFY2(line.cursorToX(int(i)) < line.cursorToX(int(i + 1)),
                     qPrintable(QStringLiteral("at %1 of %2").arg(i).arg(text)));
    }

    // The button and Enter each refuse and each report, hence two errors, and the list keeps its
    // one old value.
    void unstorableTextIsRefusedAndReported() {
        TComboBox* c = combo(0);
        setItems(c, {"A"});
        const QString text = QStringLiteral("吉") + QString::fromUcs4(U"\U00020BB7");
        c->SetText(text);
        QTest::mouseClick(form->row(0).registerButton, Qt::LeftButton);
        QTest::keyClick(c, Qt::Key_Return);
        QCOMPARE(itemsOf(c), QStringList{"A"});
        QCOMPARE(folder->errors.size(), 2);
        QVERIFY(folder->errors[0].startsWith(QStringLiteral("Pirum|")));
        QVERIFY(folder->errors[0].contains(QString::fromUcs4(U"\U00020BB7")));
        // Copying still gives exactly what the row shows.
        form->CopyText(0);
        QCOMPARE(QApplication::clipboard()->text(), text);
    }

    // D moves from 3 to 0 and the others keep their order. The picked index moves along with it,
    // and the hint and the tooltip take the picked value.
    void pickMovesItemToFront() {
        TComboBox* c = combo(3);
        setItems(c, {"A", "B", "C", "D"});
        userPick(c, 3);
        QCOMPARE(itemsOf(c), (QStringList{"D", "A", "B", "C"}));
        QCOMPARE(c->ItemIndex(), 0);
        QCOMPARE(c->Text(), QStringLiteral("D"));
        QCOMPARE(form->row(3).hint, QStringLiteral("D"));
        QCOMPARE(form->row(3).label->toolTip(), QStringLiteral("D"));
    }

    // A pick at 0 needs no move, and the hint is left as it was. B is picked and removed first so
    // that the hint differs from A; otherwise an update of the hint would go unnoticed.
    void pickOfFirstItemChangesNothing() {
        TComboBox* c = combo(3);
        setItems(c, {"A", "B"});
        form->ShowCurrentValue(3);
        userPick(c, 1);                                               // B to the front, hint B
        QTest::mouseClick(form->row(3).deleteButton, Qt::LeftButton); // removes B
        QCOMPARE(itemsOf(c), QStringList{"A"});
        userPick(c, 0);
        QCOMPARE(form->row(3).hint, QStringLiteral("B")); // still the removed value
        QCOMPARE(c->Text(), QStringLiteral("A"));
    }

    void leavingTheBoxPicksNothing() {
        TComboBox* c = combo(7);
        setItems(c, {"男", "女"});
        form->activateWindow();
        c->setFocus();
        // The text equals the second item, so a box that picked a match on leaving would move 女 to
        // the front, set an index and change the hint.
        c->SetText(QStringLiteral("女"));
        form->row(8).combo->setFocus(); // editing ends with the focus
        // Waits until the focus has really moved, as the checks below are about what leaving the
        // box did.
        QTRY_VERIFY(form->row(8).combo->hasFocus());
        QCOMPARE(itemsOf(c), (QStringList{"男", "女"}));
        QCOMPARE(c->ItemIndex(), -1);
        QCOMPARE(form->row(7).hint, QString());
    }

    // Each Down goes to index 1, and the pick moves that value to 0 and the index with it. So A
    // and B change places on each further press, and C is not reached this way.
    void arrowKeysSwapTheFirstTwo() {
        TComboBox* c = combo(5);
        setItems(c, {"A", "B", "C"});
        // Shows A without picking it, so the index is still -1 and the first Down lands on 0.
        form->ShowCurrentValue(5);
        c->setFocus();
        QTest::keyClick(c, Qt::Key_Down); // selects A: index 0, nothing moves
        QCOMPARE(itemsOf(c), (QStringList{"A", "B", "C"}));
        QTest::keyClick(c, Qt::Key_Down);
        QCOMPARE(itemsOf(c), (QStringList{"B", "A", "C"}));
        QTest::keyClick(c, Qt::Key_Down);
        QCOMPARE(itemsOf(c), (QStringList{"A", "B", "C"}));
        QCOMPARE(c->ItemIndex(), 0);
        QCOMPARE(form->row(5).hint, QStringLiteral("A"));
    }

    void deleteRemovesSelectedOnly() {
        TComboBox* c = combo(6);
        setItems(c, {"A", "B"});
        // The box now shows A, but showing is not picking. Delete therefore removes nothing from
        // the list and just empties the box.
        form->ShowCurrentValue(6);
        QTest::mouseClick(form->row(6).deleteButton, Qt::LeftButton); // nothing selected
        QCOMPARE(itemsOf(c), (QStringList{"A", "B"}));
        QCOMPARE(c->Text(), QString());
        userPick(c, 1);
        QTest::mouseClick(form->row(6).deleteButton, Qt::LeftButton);
        QCOMPARE(itemsOf(c), QStringList{"A"});
        QCOMPARE(c->Text(), QString());
        QCOMPARE(c->ItemIndex(), -1);
        // The hint still names the deleted value, as deleting doesn't touch it.
        QCOMPARE(form->row(6).hint, QStringLiteral("B"));
    }

    void registeringAfterStartKeepsTooltip() {
        TComboBox* c = combo(7);
        setItems(c, {"first"});
        form->ShowCurrentValue(7);
        c->SetText(QStringLiteral("second"));
        QTest::mouseClick(form->row(7).registerButton, Qt::LeftButton);
        QCOMPARE(itemsOf(c), (QStringList{"second", "first"}));
        // The tooltip belongs to the value shown at the start, and registering leaves it alone.
        // The click on the label copies the box's text instead, so the two differ here.
        QCOMPARE(form->row(7).label->toolTip(), QStringLiteral("first"));
        QTest::mouseClick(form->row(7).label, Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("second"));
    }

    void copyPutsTextOnClipboard_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("japanese") << "見本県見本市";
        QTest::newRow("with bar") << "a|b";
        QTest::newRow("empty replaces old") << "";
    }
    void copyPutsTextOnClipboard() {
        QFETCH(QString, text);
        // Something known is put there first, so that the empty case shows the old text being
        // replaced and not just a copy that did nothing.
        QApplication::clipboard()->setText(QStringLiteral("old"));
        combo(11)->SetText(text);
        QTest::mouseClick(form->row(11).label, Qt::LeftButton);
        // The bar has no meaning for copying: a|b is copied whole, while a tooltip would end
        // before the bar.
        QCOMPARE(QApplication::clipboard()->text(), text);
        QVERIFY(combo(11)->Items()->Count() == 0); // history untouched
    }

    void tooltipStopsAtBar_data() {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("plain") << "abc"
                               << "abc";
        QTest::newRow("bar") << "ab|cd|e"
                             << "ab";
        QTest::newRow("leading bar") << "|cd"
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    // The tooltip is the hint up to its first bar: ab|cd|e gives ab, and |cd gives an empty one.
    // The box itself shows the whole value.
    void tooltipStopsAtBar() {
        QFETCH(QString, hint);
        QFETCH(QString, tooltip);
        setItems(combo(8), {hint});
        form->ShowCurrentValue(8);
        QCOMPARE(form->row(8).label->toolTip(), tooltip);
        QCOMPARE(combo(8)->Text(), hint);
    }

    // Whatever way text comes into a row, the row holds one line, whole:
    // shown, registered and copied alike.
    void incomingTextIsKeptOnOneLineWhole_data() {
        QTest::addColumn<QString>("way"); // "paste", "input method" or "loaded"
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        const QString address = QString::fromUtf8("見本県見本市");
        const QString spaced = QString::fromUtf8("見本県 見本市");
        QTest::newRow("CR LF pasted") << "paste" << QString::fromUtf8("見本県\r\n見本市") << spaced;
        QTest::newRow("CR pasted") << "paste" << QString::fromUtf8("見本県\r見本市") << spaced;
        QTest::newRow("LF pasted") << "paste" << QString::fromUtf8("見本県\n見本市") << spaced;
        // CR LF counts as one break, but LF CR as two. So the text becomes one space, a, two
        // spaces, b, and two spaces for the two CR LF pairs at the end.
        QTest::newRow("every break one space") << "paste"
                                               << "\r\na\n\rb\r\n\r\n"
                                               << " a  b  ";
        QTest::newRow("LF from an input method") << "input method"
                                                 << "a\nb"
                                                 << "a b";
        QTest::newRow("CR LF from an input method") << "input method"
                                                    << "a\r\nb"
                                                    << "a b";
        // Longer than the 32767 characters that QLineEdit takes by default. The x at the end makes
        // a cut visible even where the repeated part would look alike.
        const QString longValue = address.repeated(10000) + u'x'; // 60 001 characters
        QTest::newRow("long, pasted") << "paste" << longValue << longValue;
        QTest::newRow("long, from an input method") << "input method" << longValue << longValue;
        QTest::newRow("long, loaded") << "loaded" << longValue << longValue;
    }
    void incomingTextIsKeptOnOneLineWhole() {
        QFETCH(QString, way);
        QFETCH(QString, text);
        QFETCH(QString, kept);
        TComboBox* c = combo(4);
        c->setFocus();
        if (way == "paste") {
            QApplication::clipboard()->setText(text);
            QTest::keyClick(c, Qt::Key_V, Qt::ControlModifier);
        } else if (way == "input method") {
            // A commit event to the line edit is how an input method delivers finished text,
            // without key presses or the clipboard.
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(c->lineEdit(), &commit);
        } else {
            // A loaded value enters through the list and is then shown, as at a start.
            setItems(c, {text});
            form->ShowCurrentValue(4);
        }
        QCOMPARE(c->Text(), kept);
        QCOMPARE(c->lineEdit()->displayText(), kept);
        // A loaded value is in the list already, so the cursor and Enter are checked just for text
        // that was entered. The cursor must stand after the kept text, whose length can differ
        // from the one that came in: a CR LF shrinks to one space.
        if (way != "loaded") {
            QCOMPARE(c->lineEdit()->cursorPosition(), int(kept.size()));
            QTest::keyClick(c, Qt::Key_Return);
            QCOMPARE(itemsOf(c), QStringList{kept});
        }
        // The paste case left its text on the clipboard. Clearing it makes sure that what is
        // compared comes from CopyText.
        QApplication::clipboard()->clear();
        form->CopyText(4);
        QCOMPARE(QApplication::clipboard()->text(), kept);
        QVERIFY(folder->errors.isEmpty());
    }
};

// Written out instead of QTEST_MAIN because a TApplication is needed too. It is made after the
// QApplication and before the test, and goes away before the QApplication does.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TApplication application;
    RowsTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_rows.moc"
