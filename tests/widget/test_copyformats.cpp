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

class CopyFormatsWindowTest : public QObject, WindowFixture {
    Q_OBJECT

    QMenu* openMenu() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) return m;
        return nullptr;
    }
    void closeMenu() {
        if (QMenu* m = openMenu()) m->close();
    }
    void rightClick(QWidget* w, QPoint at) {
        QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, w->mapTo(form.get(), at));
        QTRY_VERIFY(openMenu() == form->PopupMenu1->menu());
    }
    void rightClickLabel(int row) {
        rightClick(form->row(row).label, form->row(row).label->rect().center());
    }
    // "1" for an enabled item, "0" for a disabled one, in menu order.
    QString itemStates() {
        QString s;
        for (auto& item : form->Formats1->Items())
            s += item->Enabled() ? u'1' : u'0';
        return s;
    }

private slots:
    void init() { QVERIFY(openWindow()); }
    void cleanup() {
        closeMenu();
        closeWindow();
    }

    void itemsApplyToTheRightClickedRow() {
        // 半角 全角 カタカナ ひらがな 半角カナ 区切りなし 1 2 3 満年齢 西暦 和暦 住所を入力
        const struct {
            int row;
            const char* text;
            const char* states;
        } cases[] = {
            {3, "100-0001", "0100011100001"},         {6, "09012345678", "0100001110000"},
            {1, "ヤマダ　タロウ", "1001111100000"},   {2, "やまだ", "0010100000000"},
            {8, "２０００／４／１", "1000000001110"}, {13, "", "0000000000000"},
        };
        for (const auto& c : cases) {
            form->row(c.row).combo->SetText(QString::fromUtf8(c.text));
            rightClickLabel(c.row);
            QCOMPARE(form->PopupRow(), c.row);
            QCOMPARE(form->Formats1->Enabled(), *c.text != 0);
            QCOMPARE(itemStates(), QString::fromLatin1(c.states));
            closeMenu();
        }
    }

    void itemCopiesConvertedAndLeavesTheRow() {
        setRow(*form, 3, QStringLiteral("１００ー０００１"),
               {QStringLiteral("１００ー０００１"), QStringLiteral("1")});
        form->row(3).combo->setCurrentIndex(1);
        form->row(3).combo->SetText(QStringLiteral("１００ー０００１"));
        const int index = form->row(3).combo->ItemIndex();
        QApplication::clipboard()->setText(QStringLiteral("before"));
        rightClickLabel(3);
        form->PopupMenu1->Find(QStringLiteral("Halfwidth1"))->action()->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("100-0001"));
        closeMenu();
        rightClickLabel(3);
        form->PopupMenu1->Find(QStringLiteral("Part2"))->action()->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("０００１"));
        TComboBox* c = form->row(3).combo;
        QCOMPARE(c->Text(), QStringLiteral("１００ー０００１"));
        QCOMPARE(c->Items()->Count(), 2);
        QCOMPARE(Cp932::decode(c->Items()->Get(0)), QStringLiteral("１００ー０００１"));
        QCOMPARE(c->ItemIndex(), index);
        QCOMPARE(form->row(3).hint, QString());
    }

    void disabledOffTheLabels() {
        form->row(13).combo->SetText(QStringLiteral("abc"));
        rightClickLabel(13);
        QVERIFY(form->Formats1->Enabled());
        closeMenu();
        // The strip below the last label, and the notification-area icon's
        // opening (no control), act on no row.
        rightClick(form->Panel2, QPoint(20, form->Panel2->height() - 1));
        QCOMPARE(form->PopupRow(), -1);
        QVERIFY(!form->Formats1->Enabled());
        QCOMPARE(itemStates(), QStringLiteral("0000000000000"));
        closeMenu();
        rightClickLabel(13);
        closeMenu();
        form->PopupMenu1->Popup(10, 10);
        QTRY_VERIFY(openMenu() == form->PopupMenu1->menu());
        QVERIFY(!form->Formats1->Enabled());
        QApplication::clipboard()->setText(QStringLiteral("before"));
        form->PopupMenu1->Find(QStringLiteral("Fullwidth1"))->Click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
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
            {1, "ｳﾞｨﾄﾝ", false, "", "ｳﾞｨﾄﾝ", "ヴぃとん"},
            {1, "ヤマダ", true, "やまだはなこ", "ヤマダ", "やまだはなこ"},
            {1, "old", true, "", "old", ""}, // already registered: nothing new
            {0, "山田", true, "", "", ""},
        };
        for (const auto& c : cases) {
            const QString text = QString::fromUtf8(c.text);
            const int other = c.row == 2 ? 1 : 2;
            setRow(*form, 1, QString(), {});
            setRow(*form, 2, QString(), {});
            setRow(*form, c.row, QString(), {QStringLiteral("OLD")});
            setRow(*form, other, QString::fromUtf8(c.before), {});
            TComboBox* combo = form->row(c.row).combo;
            combo->setFocus();
            for (QChar ch : text)
                QTest::sendKeyEvent(QTest::Click, combo, Qt::Key_unknown, QString(ch),
                                    Qt::NoModifier);
            if (c.enter)
                QTest::keyClick(combo, Qt::Key_Return);
            else
                QTest::mouseClick(form->row(c.row).registerButton, Qt::LeftButton);
            QCOMPARE(form->row(1).combo->Text(), QString::fromUtf8(c.kana));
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
        form->row(9).combo->setFocus();
        form->PopupMenu1->Find(QStringLiteral("Part3"))->action()->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("5678"));
        QCOMPARE(shownNote(), QStringLiteral("コピーしました"));
        QCOMPARE(QApplication::focusWidget(), form->row(9).combo);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(shownNote().isEmpty(), 10000); // it goes by itself
        QTest::mouseClick(form->row(6).label, Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("03-1234-5678"));
        QCOMPARE(shownNote(), QStringLiteral("コピーしました"));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TApplication application;
    CopyFormatsWindowTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_copyformats.moc"
