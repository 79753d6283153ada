// The tray icon on the real shell, offscreen: no tray host is there, which
// must not keep the icon from being registered, and the menu opens at the
// real cursor.
#include "Platform/System/TrayShell.h"
#include "Platform/Vcl/TApplication.h"
#include "Platform/Vcl/TPopupMenu.h"
#include "SysCtrls/TIconTray.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPixmap>
#include <QtTest>

namespace {

QIcon someIcon() {
    QPixmap p(16, 16);
    p.fill(Qt::cyan);
    return QIcon(p);
}

// Each call builds a fresh record that differs only in window and ID, so whether a shell call
// succeeds below depends on that pair alone.
NotifyIconData record(MessageWindow wnd, std::uint32_t id) {
    NotifyIconData d;
    d.hWnd = wnd;
    d.uID = id;
    d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    d.uCallbackMessage = WM_USER;
    d.hIcon = someIcon();
    d.szTip = "tip";
    return d;
}

} // namespace

class TrayMenuTest : public QObject {
    Q_OBJECT

private slots:
    void shellKnowsEachIconByWindowAndId() {
        TrayShell& shell = Application->Tray();
        const MessageWindow wnd = AllocateHWnd([](TMessage&) {});
        // Before the first Add the pair is unknown, so Modify and Delete must both report failure.
        QVERIFY(!shell.Modify(record(wnd, 1)));
        QVERIFY(!shell.Delete(record(wnd, 1)));
        QVERIFY(shell.Add(record(wnd, 1)));
        // A second Add of the same pair is refused, not taken as a change to the icon.
        QVERIFY(!shell.Add(record(wnd, 1)));
        // The same window with ID 2 counts as a separate icon: it outlasts the deletion of ID 1,
        // and the last Delete still finds it.
        QVERIFY(shell.Add(record(wnd, 2)));
        QVERIFY(shell.Modify(record(wnd, 1)));
        QVERIFY(shell.Delete(record(wnd, 1)));
        QVERIFY(!shell.Delete(record(wnd, 1)));
        QVERIFY(shell.Delete(record(wnd, 2)));
        DeallocateHWnd(wnd);
    }

    void noTrayHostDoesNotStopTheIcon() {
        TIconTray tray(nullptr);
        tray.SetHint("Pirum");
        tray.SetIcon(someIcon());
        tray.Loaded();
        QVERIFY(tray.Registered());
        // Nothing would show a hidden window again.
        QVERIFY(!Application->Tray().Available());
        QVERIFY(!tray.Visible());
    }

    void rightButtonMenuOpensAtTheCursor() {
        TIconTray tray(nullptr);
        TPopupMenu menu(nullptr);
        menu.Items()->Add(QStringLiteral("A"), QStringLiteral("A"));
        int popups = 0;
        menu.OnPopup = [&] { ++popups; };
        tray.SetRBtnPopupMenu(&menu);
        tray.SetIcon(someIcon());
        QCursor::setPos(140, 60);
        // Plays the shell's callback, with the icon's ID in wParam and the mouse event in lParam.
        // The press alone must leave the menu closed; the release opens it.
        SendMessage(tray.WindowHandle(), WM_USER, tray.ID(), WM_RBUTTONDOWN);
        QVERIFY(!menu.menu()->isVisible());
        SendMessage(tray.WindowHandle(), WM_USER, tray.ID(), WM_RBUTTONUP);
        // One press and release give exactly one OnPopup, so popups goes from 0 to 1.
        QCOMPARE(popups, 1);
        QVERIFY(menu.menu()->isVisible());
        QCOMPARE(menu.menu()->pos(), QPoint(140, 60));
        menu.menu()->close();
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Declared after QApplication, so it is destroyed before it.
    TApplication application;
    TrayMenuTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_traymenu.moc"
