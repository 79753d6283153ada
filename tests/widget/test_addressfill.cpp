// The postal-code row fills the address and city rows, offscreen: the texts
// set, the histories and hints untouched, the pick among several town areas,
// the note for a code that is not there.
#include "Platform/Vcl/TComboBox.h"
#include "Platform/Vcl/TPopupMenu.h"
#include "Postal/PostalCodes.h"
#include "Unit1/TForm1.h"
#include "support/WindowFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {
// Row indexes count from 0, so index 4 is the fifth row of the window.
constexpr int Zip = 3, Address = 4, City = 5;
// The table from the source tree, so the addresses expected below depend on its contents.
const QString Table = QStringLiteral(PIRUM_SOURCE_DIR "/Postal/postal-codes.dat");
} // namespace

// Drives the real window through keys, clicks and signals. Each test starts with both address rows
// holding "typed" over a known history, enters a code, and checks with checkAddressRowsKept that
// at most the texts have changed. Where a code has several areas, choice, offered and pickRow work
// the list that opens at the address row.
class AddressFillTest : public QObject, WindowFixture {
    Q_OBJECT

    // Rows 5 and 6 with a history, a hint and a text of their own.
    void fillAddressRows() {
        for (int i : {Address, City}) {
            // The histories differ by the row's index, so a mix-up of the two rows would be
            // noticed.
            setItems(combo(i), {"old " + QString::number(i), "older"});
            form->ShowCurrentValue(i);
            // Comes last and is in neither history, so a row left alone can be told from one that
            // was filled or reset.
            combo(i)->SetText(QStringLiteral("typed"));
        }
    }
    // Besides the two texts it checks what must never change. A failing check returns from this
    // helper only; the test is marked as failed but runs on.
    void checkAddressRowsKept(const QStringList& texts) {
        for (int i : {Address, City}) {
            QCOMPARE(itemsOf(combo(i)), (QStringList{"old " + QString::number(i), "older"}));
            QCOMPARE(form->row(i).hint, "old " + QString::number(i));
            // The filled text must not count as a selected history entry.
            QCOMPARE(combo(i)->ItemIndex(), -1);
        }
        QCOMPARE(combo(Address)->Text(), texts.at(0));
        QCOMPARE(combo(City)->Text(), texts.at(1));
    }
    // Registers `code` in the postal-code row the way `how` says.
    void registerCode(const QString& code, const QString& how) {
        TComboBox* c = combo(Zip);
        c->setFocus();
        // Typing adds to what is there, so the row is emptied first. An empty code therefore
        // registers an empty row.
        c->SetText(QString());
        typeText(c, code);
        // Any value other than "button" means the Enter key.
        if (how == QLatin1String("button"))
            QTest::mouseClick(form->row(Zip).registerButton, Qt::LeftButton);
        else
            QTest::keyClick(c, Qt::Key_Return);
    }
    // The list of town areas at the address row, while it is there.
    QCompleter* choice() {
        // An editable combo box can have a completer of its own, so the object name decides
        // whether this one is the list of areas.
        QCompleter* c = combo(Address)->lineEdit()->completer();
        return c && c->objectName() == QLatin1String("AddressChoice") ? c : nullptr;
    }
    QStringList offered(QCompleter* list) {
        QStringList out;
        // setCurrentRow returns false past the last match, which ends the loop. Only the entries
        // that fit the present text are counted.
        for (int i = 0; list->setCurrentRow(i); ++i)
            out << list->currentCompletion();
        return out;
    }
    // Text committed into the address row, as an input method commits it.
    void commit(const QString& text) {
        // Sent straight to the line edit, where the text goes in at the cursor, so it continues
        // what the row was filled with.
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(combo(Address)->lineEdit(), &event);
    }
    // The user picks the list's row `i` with the arrow keys and Enter.
    void pickRow(QCompleter* list, int i) {
        // The list opens with no row selected, so the first Down reaches row 0 and row i takes i +
        // 1 presses.
        for (int k = 0; k <= i; ++k)
            QTest::keyClick(list->popup(), Qt::Key_Down);
        QTest::keyClick(list->popup(), Qt::Key_Return);
    }

private slots:
    void init() {
        QVERIFY(openWindow());
        // Set anew for each test, since one of them swaps the table.
        form->SetPostalCodes(PostalCodes::Directory(Table));
        fillAddressRows();
    }
    void cleanup() {
        closeWindow(); // its note goes with it
    }

    // Both ways of registering are tried with a new code and with one already in the history,
    // because a code that adds nothing to the history must still fill the rows.
    void knownCodeFillsTheRows_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("zipHistory");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("texts");
        const QStringList tokyo{"東京都千代田区千代田", "千代田区"};
        QTest::newRow("Enter, new code") << "enter" << QStringList{} << "100-0001" << tokyo;
        QTest::newRow("Enter, code already kept")
            << "enter" << QStringList{"100-0001"} << "100-0001" << tokyo;
        // The hyphen is optional for the lookup, but the history keeps the code as it was typed.
        QTest::newRow("button, new code") << "button" << QStringList{} << "1000001" << tokyo;
        QTest::newRow("button, code already kept")
            << "button" << QStringList{"1000001"} << "1000001" << tokyo;
        // Full-width digits and hyphen are understood too, and again the history keeps them
        // unconverted.
        QTest::newRow("full width") << "enter" << QStringList{} << "４３０－０９３３"
                                    << QStringList{"静岡県浜松市中央区鍛冶町", "浜松市中央区"};
    }
    void knownCodeFillsTheRows() {
        QFETCH(QString, how);
        QFETCH(QStringList, zipHistory);
        QFETCH(QString, code);
        QFETCH(QStringList, texts);
        setItems(combo(Zip), zipHistory);
        registerCode(code, how);
        checkAddressRowsKept(texts);
        // The postal-code row keeps its own rule: the code is kept once.
        QCOMPARE(itemsOf(combo(Zip)), zipHistory.isEmpty() ? QStringList{code} : zipHistory);
        // A single address needs no choice, so no list may be left at the row.
        QCOMPARE(choice(), nullptr);
    }

    // A pick from the postal-code row's list fills the rows as a register
    // does; the pick of an older code moves it to the front as ever.
    void pickedCodeFillsTheRows_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("zipHistory");
        QTest::addColumn<QStringList>("texts");
        // The history starts as 430-0933, 100-0001; picking index 1 looks up 100-0001 and moves it
        // to the front.
        QTest::newRow("older code") << 1 << QStringList{"100-0001", "430-0933"}
                                    << QStringList{"東京都千代田区千代田", "千代田区"};
        QTest::newRow("the code in front")
            << 0 << QStringList{"430-0933", "100-0001"}
            << QStringList{"静岡県浜松市中央区鍛冶町", "浜松市中央区"};
    }
    void pickedCodeFillsTheRows() {
        QFETCH(int, index);
        QFETCH(QStringList, zipHistory);
        QFETCH(QStringList, texts);
        TComboBox* c = combo(Zip);
        setItems(c, {"430-0933", "100-0001"});
        form->ShowCurrentValue(Zip);
        fillAddressRows();
        c->setCurrentIndex(index);
        // Setting the index in code does not emit this signal, which Qt reserves for a choice by
        // the user, so the test emits it.
        emit c->activated(index);
        checkAddressRowsKept(texts);
        QCOMPARE(itemsOf(c), zipHistory);
    }

    void severalTownAreasArePicked() {
        registerCode(QStringLiteral("011-0951"), QStringLiteral("enter"));
        // What the areas share at once; the list offers the rest.
        checkAddressRowsKept({"秋田県秋田市土崎港", "秋田市"});
        QCompleter* list = choice();
        QVERIFY(list);
        // The list opens through the event loop, so the check has to wait for it.
        QTRY_VERIFY(list->popup()->isVisible());
        QCOMPARE(offered(list),
                 (QStringList{"秋田県秋田市土崎港相染町", "秋田県秋田市土崎港古川町"}));
        // The list may not open above the address row.
        QVERIFY(list->popup()->geometry().top() >= combo(Address)->mapToGlobal(QPoint(0, 0)).y());
        pickRow(list, 1);
        checkAddressRowsKept({"秋田県秋田市土崎港古川町", "秋田市"});
        // The list is dropped some time after the pick, not within the key press.
        QTRY_COMPARE(choice(), nullptr);
    }

    // Many town areas: at most 15 lines at once, narrowed by what the user
    // types on after the shared part (the areas of 452-0961 in Japan Post's
    // record that begin so).
    void manyTownAreasNarrowAsTheUserTypes() {
        registerCode(QStringLiteral("452-0961"), QStringLiteral("enter"));
        checkAddressRowsKept({"愛知県清須市春日", "清須市"});
        QCompleter* list = choice();
        QVERIFY(list);
        QTRY_VERIFY(list->popup()->isVisible());
        // Makes sure that there is more than the limit to show; otherwise the height check below
        // would prove nothing.
        QVERIFY(list->completionCount() > 15);
        // Fifteen lines, with one more line's height allowed for the frame.
        QVERIFY(list->popup()->height() <= 16 * list->popup()->sizeHintForRow(0));
        // Follows the shared part already in the row, so the text becomes 愛知県清須市春日上 and only areas
        // beginning so remain.
        commit(QStringLiteral("上"));
        QCOMPARE(offered(list), (QStringList{"愛知県清須市春日上丑", "愛知県清須市春日上川畑",
                                             "愛知県清須市春日上河原", "愛知県清須市春日上須ケ田",
                                             "愛知県清須市春日上高畑", "愛知県清須市春日上堤クロ",
                                             "愛知県清須市春日上中割"}));
        // Takes the 上 away again, so the list has to widen before it can narrow to another
        // beginning.
        QTest::keyClick(combo(Address)->lineEdit(), Qt::Key_Backspace);
        // The first match is a complete name in itself, yet the list stays open because three
        // longer ones begin with it.
        commit(QStringLiteral("八幡"));
        QCOMPARE(offered(list), (QStringList{"愛知県清須市春日八幡", "愛知県清須市春日八幡裏",
                                             "愛知県清須市春日八幡前", "愛知県清須市春日八幡南"}));
        QTRY_VERIFY(list->popup()->isVisible());
        pickRow(list, 2);
        checkAddressRowsKept({"愛知県清須市春日八幡前", "清須市"});
    }

    void severalMunicipalitiesWaitForThePick() {
        registerCode(QStringLiteral("0040000"), QStringLiteral("button"));
        // The areas share the city but not the ward, so the address row gets the common part while
        // the city row keeps its old text until a pick settles it.
        checkAddressRowsKept({"北海道札幌市", "typed"});
        QCompleter* list = choice();
        QVERIFY(list);
        QTRY_VERIFY(list->popup()->isVisible());
        pickRow(list, 1);
        checkAddressRowsKept({"北海道札幌市清田区", "札幌市清田区"});
    }

    // Text that is no code gets the same note as an unknown code; a missing table has a note of
    // its own, even for a code that exists.
    void noAddressLeavesTheRowsAndSaysSo_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("note");
        QTest::newRow("unknown code") << Table << "123-4567"
                                      << "この郵便番号の住所は見つかりません";
        QTest::newRow("no postal code") << Table << "abc"
                                        << "この郵便番号の住所は見つかりません";
        QTest::newRow("no table") << "/nonexistent/postal-codes.dat"
                                  << "100-0001"
                                  << "郵便番号のデータがありません";
    }
    void noAddressLeavesTheRowsAndSaysSo() {
        QFETCH(QString, table);
        QFETCH(QString, code);
        QFETCH(QString, note);
        form->SetPostalCodes(PostalCodes::Directory(table));
        registerCode(code, QStringLiteral("enter"));
        checkAddressRowsKept({"typed", "typed"});
        QCOMPARE(choice(), nullptr);
        // The note may appear only after the click or key has been handled, hence the wait.
        QTRY_COMPARE(shownNote(), note);
        QCOMPARE(folder->errors, QStringList{}); // a note, not an error box
    }

    void emptyCodeSaysNothing() {
        // Unlike "abc", which is answered with a note, an empty row is simply passed over.
        registerCode(QString(), QStringLiteral("button"));
        checkAddressRowsKept({"typed", "typed"});
        QVERIFY(shownNote().isEmpty());
    }

    // 住所を入力 in the label's pop-up menu: the code already in the row.
    void menuItemFillsFromTheRowsCode_data() {
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("postal-code row") << Zip << "430-0933" << true;
        // The mark between the digits is the long vowel sign of kana, not a hyphen, and is
        // accepted as one.
        QTest::newRow("full width") << Zip << "４３０ー０９３３" << true;
        // Six digits are one short of a code, so the item is greyed out and no note is needed.
        QTest::newRow("no postal code") << Zip << "430-093" << false;
        // The code itself is valid here; the item is disabled because the label clicked belongs to
        // another row.
        QTest::newRow("another row") << City + 1 << "430-0933" << false;
    }
    void menuItemFillsFromTheRowsCode() {
        QFETCH(int, clicked);
        QFETCH(QString, code);
        QFETCH(bool, enabled);
        setItems(combo(Zip), {code});
        form->ShowCurrentValue(Zip);
        combo(clicked)->SetText(code);
        QPushButton* label = form->row(clicked).label;
        // Sent to the native window at the label's centre in form coordinates, so Qt delivers the
        // click to the label as it does a real one.
        QTest::mouseClick(form->windowHandle(), Qt::RightButton, {},
                          label->mapTo(form.get(), label->rect().center()));
        QTRY_VERIFY(form->PopupMenu1->menu()->isVisible());
        TMenuItem* item = form->PopupMenu1->Find(QStringLiteral("Address1"));
        QVERIFY(item);
        QCOMPARE(item->Caption(), QStringLiteral("住所を入力(&J)"));
        QCOMPARE(item->Enabled(), enabled);
        if (enabled) item->action()->trigger();
        form->PopupMenu1->menu()->close();
        if (enabled)
            checkAddressRowsKept({"静岡県浜松市中央区鍛冶町", "浜松市中央区"});
        else
            checkAddressRowsKept({"typed", "typed"});
        // The menu item only reads the code: nothing is registered, and the history stays as it
        // was.
        QCOMPARE(itemsOf(combo(Zip)), QStringList{code});
    }

    void otherRowsLookNothingUp() {
        // The first row after the city row. A valid code is registered there by Enter and by
        // button, and neither may touch the address rows.
        TComboBox* c = combo(City + 1);
        c->setFocus();
        typeText(c, QStringLiteral("100-0001"));
        QTest::keyClick(c, Qt::Key_Return);
        QTest::mouseClick(form->row(City + 1).registerButton, Qt::LeftButton);
        checkAddressRowsKept({"typed", "typed"});
    }
};

// Widgets need a QApplication before them and until they are gone, so it is built first and
// destroyed last.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TApplication application;
    AddressFillTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_addressfill.moc"
