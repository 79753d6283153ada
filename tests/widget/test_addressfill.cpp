// The postal-code row fills the address and city rows, offscreen: the texts
// set, the histories and hints untouched, the pick among several town areas,
// the note for a code that is not there.
#include "Platform/Vcl/TComboBox.h"
#include "Platform/Vcl/TPopupMenu.h"
#include "Postal/PostalCodes.h"
#include "Unit1/TForm1.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {
constexpr int Zip = 3, Address = 4, City = 5;
const QString Table = QStringLiteral(PIRUM_SOURCE_DIR "/Postal/postal-codes.dat");
} // namespace

class AddressFillTest : public QObject, WindowFixture {
    Q_OBJECT

    // Rows 5 and 6 with a history, a hint and a text of their own.
    void fillAddressRows() {
        for (int i : {Address, City}) {
            setItems(combo(i), {"old " + QString::number(i), "older"});
            form->ShowCurrentValue(i);
            combo(i)->SetText(QStringLiteral("typed"));
        }
    }
    void checkAddressRowsKept(const QStringList& texts) {
        for (int i : {Address, City}) {
            QCOMPARE(itemsOf(combo(i)), (QStringList{"old " + QString::number(i), "older"}));
            QCOMPARE(form->row(i).hint, "old " + QString::number(i));
            QCOMPARE(combo(i)->ItemIndex(), -1);
        }
        QCOMPARE(combo(Address)->Text(), texts.at(0));
        QCOMPARE(combo(City)->Text(), texts.at(1));
    }
    // Registers `code` in the postal-code row the way `how` says.
    void registerCode(const QString& code, const QString& how) {
        TComboBox* c = combo(Zip);
        c->setFocus();
        c->SetText(QString());
        typeText(c, code);
        if (how == QLatin1String("button"))
            QTest::mouseClick(form->row(Zip).registerButton, Qt::LeftButton);
        else
            QTest::keyClick(c, Qt::Key_Return);
    }
    QMenu* choice() { return form->findChild<QMenu*>(QStringLiteral("AddressChoice")); }

private slots:
    void init() {
        QVERIFY(openWindow());
        form->SetPostalCodes(PostalCodes::Directory(Table));
        fillAddressRows();
    }
    void cleanup() {
        closeWindow(); // its note goes with it
    }

    void knownCodeFillsTheRows_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("zipHistory");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("texts");
        const QStringList tokyo{"東京都千代田区千代田", "千代田区"};
        QTest::newRow("Enter, new code") << "enter" << QStringList{} << "100-0001" << tokyo;
        QTest::newRow("Enter, code already kept")
            << "enter" << QStringList{"100-0001"} << "100-0001" << tokyo;
        QTest::newRow("button, new code") << "button" << QStringList{} << "1000001" << tokyo;
        QTest::newRow("button, code already kept")
            << "button" << QStringList{"1000001"} << "1000001" << tokyo;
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
        QCOMPARE(choice(), nullptr);
    }

    void severalTownAreasArePicked() {
        registerCode(QStringLiteral("011-0951"), QStringLiteral("enter"));
        // What the areas share at once; the list offers the rest.
        checkAddressRowsKept({"秋田県秋田市", "秋田市"});
        QMenu* menu = choice();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QStringList offered;
        for (QAction* a : menu->actions())
            offered << a->text();
        QCOMPARE(offered, (QStringList{"秋田県秋田市土崎港相染町", "秋田県秋田市土崎港古川町"}));
        QVERIFY(menu->geometry().top() >= combo(Address)->mapToGlobal(QPoint(0, 0)).y());
        menu->actions().at(1)->trigger();
        menu->close();
        checkAddressRowsKept({"秋田県秋田市土崎港古川町", "秋田市"});
    }

    void severalMunicipalitiesWaitForThePick() {
        registerCode(QStringLiteral("0040000"), QStringLiteral("button"));
        checkAddressRowsKept({"typed", "typed"});
        QMenu* menu = choice();
        QVERIFY(menu);
        menu->actions().at(1)->trigger();
        checkAddressRowsKept({"北海道札幌市清田区", "札幌市清田区"});
    }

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
        QTRY_COMPARE(shownNote(), note);
        QCOMPARE(folder->errors, QStringList{}); // a note, not an error box
    }

    void emptyCodeSaysNothing() {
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
        QTest::newRow("full width") << Zip << "４３０ー０９３３" << true;
        QTest::newRow("no postal code") << Zip << "430-093" << false;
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
        QCOMPARE(itemsOf(combo(Zip)), QStringList{code});
    }

    void otherRowsLookNothingUp() {
        TComboBox* c = combo(City + 1);
        c->setFocus();
        typeText(c, QStringLiteral("100-0001"));
        QTest::keyClick(c, Qt::Key_Return);
        QTest::mouseClick(form->row(City + 1).registerButton, Qt::LeftButton);
        checkAddressRowsKept({"typed", "typed"});
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TApplication application;
    AddressFillTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_addressfill.moc"
