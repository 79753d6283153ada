// The tray icon component against a recording shell: registration, tip,
// mouse messages, menus and refusals.
#include "Platform/System/TrayShell.h"
#include "Platform/Vcl/TApplication.h"
#include "Platform/Vcl/TPopupMenu.h"
#include "SysCtrls/SysCtrls.h"
#include "SysCtrls/TIconTray.h"

#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QSet>
#include <QStyleHints>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// Records every call; refuses them all while `refuse` is set.
class FakeShell : public TrayShell {
public:
    // One line per call, with the operation and the tip: "add Pirum". An empty tip leaves the
    // space at the end, as in "add ", while "delete" stands alone because record() drops its tip.
    QStringList calls;
    // Full copies of the records, one for each entry of `calls` and in the same order, for tests
    // that look at more than the tip.
    std::vector<NotifyIconData> records;
    bool refuse = false;
    // The position the tray is told when it asks. Tests that do not move it expect "@10,20" in
    // their events.
    QPoint cursor{10, 20};
    // The keys and mouse buttons that count as held, by their VK_ codes.
    QSet<int> down;

    bool Add(const NotifyIconData& d) override { return record(QStringLiteral("add"), d); }
    bool Modify(const NotifyIconData& d) override { return record(QStringLiteral("modify"), d); }
    bool Delete(const NotifyIconData& d) override { return record(QStringLiteral("delete"), d); }
    bool Available() const override { return true; }
    QPoint CursorPos() const override { return cursor; }
    bool KeyDown(int key) const override { return down.contains(key); }

private:
    bool record(const QString& op, const NotifyIconData& d) {
        calls << (op == QLatin1String("delete") ? op : op + u' ' + QString::fromLatin1(d.szTip));
        records.push_back(d);
        // The call is written down before it is answered, so a refused call shows in `calls` too.
        // The refusal tests rely on that.
        return !refuse;
    }
};

QIcon someIcon() {
    QPixmap p(16, 16);
    // Filling the pixmap gives it defined content. What the tests need is an icon that is not
    // null, since a null QIcon() is how they say "empty".
    p.fill(Qt::red);
    return QIcon(p);
}

QString shiftText(TShiftState s) {
    QStringList parts;
    // The order of this table fixes the order of the words, whatever order the flags were set in.
    // With no flag set the result is empty, which is why events read "down L  @10,20" with two
    // spaces.
    const std::pair<TShiftStateFlag, const char*> names[] = {
        {ssShift, "shift"}, {ssCtrl, "ctrl"},     {ssAlt, "alt"},      {ssLeft, "left"},
        {ssRight, "right"}, {ssMiddle, "middle"}, {ssDouble, "double"}};
    for (auto [flag, name] : names)
        if (s & flag) parts << QString::fromLatin1(name);
    return parts.join(u'+');
}

QString buttonText(TMouseButton b) {
    // Whatever is neither left nor right is written as M.
    return b == TMouseButton::mbLeft    ? QStringLiteral("L")
           : b == TMouseButton::mbRight ? QStringLiteral("R")
                                        : QStringLiteral("M");
}

// A window that owns components, as the main window does.
class Form : public QWidget, public TComponent {
public:
    Form() : TComponent(nullptr) {}
    // Frees the owned components while the form is still a whole object; the base class
    // destructors run only after this body. Trays and menus made with a form as owner therefore
    // need no delete in the tests.
    ~Form() override { DestroyComponents(); }
};

// Closes what a test left open, so that a popup menu does not reach into the next test. The list
// of widgets is a copy, so closing one does not disturb the loop.
void closeMenus() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) m->close();
}

} // namespace

// Every test starts with a new shell and empty logs, set up by init(). Tests drive a tray by
// assignments or by mouse(), then compare the shell's calls or the logged events as whole lists,
// so an extra or misplaced entry fails as well.
class IconTrayTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeShell> shell;
    QStringList events;
    QStringList errors;

    // Logs every event of `t` into `events`.
    void listen(TIconTray& t) {
        // The handlers keep only `this`, not the tray, so they add nothing to the tray's lifetime.
        // A test may replace one afterwards, as errorInAHandlerEndsInTheErrorBox does.
        t.OnClick = [this](TComponent*) { events << QStringLiteral("click"); };
        t.OnDblClick = [this](TComponent*) { events << QStringLiteral("dblclick"); };
        t.OnMouseDown = [this](TComponent*, TMouseButton b, TShiftState s, int x, int y) {
            events << QStringLiteral("down %1 %2 @%3,%4")
                          .arg(buttonText(b), shiftText(s))
                          .arg(x)
                          .arg(y);
        };
        t.OnMouseUp = [this](TComponent*, TMouseButton b, TShiftState s, int x, int y) {
            events
                << QStringLiteral("up %1 %2 @%3,%4").arg(buttonText(b), shiftText(s)).arg(x).arg(y);
        };
        t.OnMouseMove = [this](TComponent*, TShiftState s, int x, int y) {
            events << QStringLiteral("move %1 @%2,%3").arg(shiftText(s)).arg(x).arg(y);
        };
    }
    // With a null owner nobody else frees the menu, so the caller has to hold or delete it. Each
    // opening is logged as "popup " and the name, which shows its place among the mouse events.
    TPopupMenu* menu(TComponent* owner, const QString& name) {
        auto* m = new TPopupMenu(owner);
        m->OnPopup = [this, name] { events << QStringLiteral("popup ") + name; };
        return m;
    }
    // Plays the shell's part: the message is WM_USER, the first parameter the icon's ID and the
    // second the mouse code. The codes are sent one after another, and the immediate handlers have
    // run when this returns.
    static void mouse(TIconTray& t, std::initializer_list<int> codes) {
        for (int code : codes)
            SendMessage(t.WindowHandle(), WM_USER, std::int32_t(t.ID()), code);
    }
    // Runs the loop until a timer started now for `ms` has fired: anything
    // due earlier has happened by then.
    static void runFor(int ms) {
        // The macro runs the event loop until the flag is set. The extra ten seconds are only room
        // for a slow machine; normally it ends soon after `ms`.
        bool fired = false;
        QTimer::singleShot(ms, [&] { fired = true; });
        QTRY_VERIFY_WITH_TIMEOUT(fired, ms + 10000);
    }

private slots:
    // Qt Test runs this before each test function and again before each data row, so rows do not
    // see each other's calls.
    void init() {
        shell = std::make_unique<FakeShell>();
        Application->SetTray(shell.get());
        events.clear();
        errors.clear();
        // Takes the place of the error box, so a raised error ends up in `errors` as text and no
        // window waits for a click.
        Application->SetErrorBox([this](const QString&, const QString& text) { errors << text; });
    }
    void cleanup() {
        closeMenus();
        // The application holds a plain pointer to the shell, so it has to let go before the shell
        // is destroyed on the next line.
        Application->SetTray(nullptr);
        shell.reset();
        Application->SetErrorBox({});
    }

    // Sequences of assignments and the shell calls they make.
    void lifecycle_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("registered");
        auto row = [](const char* name, const QStringList& steps, const QStringList& calls,
                      bool registered) { QTest::newRow(name) << steps << calls << registered; };
        row("construction adds nothing", {}, {}, false);
        // Assigning the picture in place makes no call. The hint then finds an icon that is not
        // yet in the tray and adds it, and Loaded() finds it there already and modifies it: one
        // add, one modify.
        row("as stored: picture read, hint, loaded", {"read", "hint Pirum", "loaded"},
            {"add Pirum", "modify Pirum"}, true);
        // Without a picture neither the hint nor Loaded() registers anything; the next row shows
        // the add coming once there is an icon, with the hint kept from before.
        row("empty icon at loaded", {"hint Pirum", "loaded"}, {}, false);
        row("icon after an empty loaded", {"hint Pirum", "loaded", "icon"}, {"add Pirum"}, true);
        row("icon then hint", {"icon", "hint A"}, {"add ", "modify A"}, true);
        // An unchanged hint makes no second modify, in contrast to UpdateIcon(true) in "show
        // twice", which calls the shell each time.
        row("same hint again", {"icon", "hint A", "hint A"}, {"add ", "modify A"}, true);
        // Writing through Icon() changes the picture without telling the shell, unlike SetIcon().
        row("picture read in place", {"icon", "read"}, {"add "}, true);
        row("empty icon removes", {"icon", "empty"}, {"add ", "delete"}, false);
        row("icon again after empty", {"icon", "empty", "icon"}, {"add ", "delete", "add "}, true);
        row("hide when not added", {"hide"}, {}, false);
        row("hide when added", {"icon", "hide"}, {"add ", "delete"}, false);
        row("show twice", {"icon", "show", "show"}, {"add ", "modify ", "modify "}, true);
        row("destroy removes", {"icon", "destroy"}, {"add ", "delete"}, false);
        row("destroy when not added", {"destroy"}, {}, false);
    }
    void lifecycle() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, calls);
        QFETCH(bool, registered);
        // Held by pointer so that "destroy" can be one of the steps. After it no further step may
        // follow, as each of the others uses the tray.
        auto t = std::make_unique<TIconTray>(nullptr);
        for (const QString& step : steps) {
            if (step == QLatin1String("read"))
                t->Icon() = someIcon();
            else if (step == QLatin1String("icon"))
                t->SetIcon(someIcon());
            else if (step == QLatin1String("empty"))
                t->SetIcon(QIcon());
            else if (step.startsWith(QLatin1String("hint ")))
                t->SetHint(step.mid(5).toLatin1());
            else if (step == QLatin1String("loaded"))
                t->Loaded();
            else if (step == QLatin1String("show"))
                t->UpdateIcon(true);
            else if (step == QLatin1String("hide"))
                t->UpdateIcon(false);
            else if (step == QLatin1String("destroy"))
                t.reset();
        }
        // Compared while the tray still lives; its destruction at the end of the function would
        // add a "delete" to the calls.
        QCOMPARE(shell->calls, calls);
        if (t) QCOMPARE(t->Registered(), registered);
    }

    void recordNamesTheIconAndItsWindow() {
        TIconTray t(nullptr);
        t.SetHint("Pirum");
        t.SetIcon(someIcon());
        t.UpdateIcon(false);
        // The hint comes while the icon is empty and makes no call, so the two records are the add
        // from SetIcon and the delete from UpdateIcon(false). Both must carry the full set of
        // fields.
        QCOMPARE(shell->records.size(), size_t(2));
        for (const NotifyIconData& d : shell->records) {
            QVERIFY(d.hWnd != 0);
            QCOMPARE(d.hWnd, t.WindowHandle());
            QCOMPARE(d.uID, std::uint32_t(t.ID()));
            QCOMPARE(d.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
            QCOMPARE(d.uCallbackMessage, WM_USER);
            QVERIFY(!d.hIcon.isNull());
            QCOMPARE(d.szTip, AnsiString("Pirum"));
        }
    }

    void hintIsCutTo63Bytes_data() {
        QTest::addColumn<QByteArray>("hint");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("shown");
        const QByteArray a62(62, 'a');
        // One character but two bytes in Shift_JIS. With 61 letters before it the hint is exactly
        // 63 bytes; with 62 it is 64 and the cut falls in the middle of the character.
        const QByteArray a = "\x82\xA0"; // あ
        QTest::newRow("63 bytes whole") << a62 + 'b' << a62 + 'b' << QString::fromLatin1(a62 + 'b');
        QTest::newRow("64 bytes cut") << a62 + "bc" << a62 + 'b' << QString::fromLatin1(a62 + 'b');
        QTest::newRow("kana ending at 63")
            << QByteArray(61, 'a') + a << QByteArray(61, 'a') + a
            << QString::fromLatin1(QByteArray(61, 'a')) + QStringLiteral("あ");
        // The cut goes by bytes, so the stored hint ends in the lone first byte 0x82. The text
        // shown must drop that half and end after the 62 letters.
        QTest::newRow("kana cut in half") << a62 + a << a62 + a.left(1) << QString::fromLatin1(a62);
        QTest::newRow("empty") << QByteArray() << QByteArray() << QString();
    }
    void hintIsCutTo63Bytes() {
        QFETCH(QByteArray, hint);
        QFETCH(QByteArray, stored);
        QFETCH(QString, shown);
        TIconTray t(nullptr);
        t.SetIcon(someIcon());
        // Gives the tip some content first, so that the "empty" row has something to clear and its
        // last record is not just the one from the add.
        t.SetHint("x");
        t.SetHint(hint);
        QCOMPARE(t.Hint(), stored);
        QCOMPARE(shell->records.back().szTip, stored);
        QCOMPARE(TrayShell::TipText(shell->records.back().szTip), shown);
    }

    void tipText_data() {
        QTest::addColumn<QByteArray>("tip");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ascii") << QByteArray("Pirum") << "Pirum";
        QTest::newRow("kana") << QByteArray("\x83\x73\x83\x8B\x83\x80") << "ピルム";
        // Half-width ﾋ and its mark ﾟ are separate characters of one byte each, so 0xCB must not
        // be taken as the start of a pair.
        QTest::newRow("half-width kana is one byte") << QByteArray("\xCB\xDF") << "ﾋﾟ";
        QTest::newRow("lone lead byte") << QByteArray("\x83") << "";
        // The bytes have to be read from the left: 83 81 is a pair, and the last 83 then has no
        // partner and is dropped. Judging by the last two bytes alone would be misleading.
        QTest::newRow("trail byte that looks like a lead")
            << QByteArray("\x83\x81\x83") << "メ"; // 83 81 is one character
        // A bad byte in the middle is shown as the replacement character, while a lone first byte
        // at the end disappears.
        QTest::newRow("invalid byte inside") << QByteArray("a\x80z") << "a\uFFFDz";
    }
    void tipText() {
        QFETCH(QByteArray, tip);
        QFETCH(QString, shown);
        QCOMPARE(TrayShell::TipText(tip), shown);
    }

    void showHintEmptiesAndRestoresTheTip() {
        TIconTray t(nullptr);
        t.SetIcon(someIcon());
        t.SetHint("Pirum");
        t.SetShowHint(false);
        t.SetShowHint(false);
        t.SetHint("Other");
        t.SetShowHint(true);
        t.SetShowHint(true);
        // Only changes reach the shell: the second false and the second true add no call. Setting
        // "Other" while the hint is hidden does make a modify, but with an empty tip; the text
        // appears with the last one.
        QCOMPARE(shell->calls,
                 QStringList({"add ", "modify Pirum", "modify ", "modify ", "modify Other"}));
        QVERIFY(t.Registered());
        // Hint() gives the assigned text, whether or not it was being shown.
        QCOMPARE(t.Hint(), AnsiString("Other"));
    }

    void mouseMessages_data() {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QStringList>("expected");
        // The codes are left down, up, double click and up. Within one message the order is fixed:
        // "click" comes before "up", and "dblclick" before the "down" that carries the double
        // flag. The second release counts as a click again.
        QTest::newRow("left double click")
            << QList<int>{0x201, 0x202, 0x203, 0x202}
            << QStringList{"down L  @10,20",       "click", "up L  @10,20", "dblclick",
                           "down L double @10,20", "click", "up L  @10,20"};
        // The right button, like the middle one below, gives only down and up, without a click.
        QTest::newRow("right double click has no dblclick")
            << QList<int>{0x204, 0x205, 0x206, 0x205}
            << QStringList{"down R  @10,20", "up R  @10,20", "down R double @10,20",
                           "up R  @10,20"};
        QTest::newRow("middle") << QList<int>{0x207, 0x208, 0x209}
                                << QStringList{"down M  @10,20", "up M  @10,20",
                                               "down M double @10,20"};
        QTest::newRow("move") << QList<int>{0x200} << QStringList{"move  @10,20"};
        // 0x1FF and 0x20A lie directly beside the handled range of 0x200 to 0x209, so a bound that
        // is off by one would be noticed.
        QTest::newRow("outside the mouse codes")
            << QList<int>{0, 0x1FF, 0x20A, 0x2A3, -1} << QStringList{};
    }
    void mouseMessages() {
        QFETCH(QList<int>, codes);
        QFETCH(QStringList, expected);
        TIconTray t(nullptr);
        listen(t);
        for (int code : codes)
            QCOMPARE(SendMessage(t.WindowHandle(), WM_USER, 0, code), 0);
        QCOMPARE(events, expected);
    }

    void positionAndKeysAreReadWhenHandled() {
        TIconTray t(nullptr);
        listen(t);
        mouse(t, {0x201});
        // Changed between two messages: neither the position nor the keys travel in the message,
        // so each event must show what the shell answers at that moment.
        shell->cursor = {300, 5};
        shell->down = {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
        mouse(t, {0x203});
        shell->down = {VK_MENU};
        mouse(t, {0x200});
        QCOMPARE(events, QStringList({"down L  @10,20", "dblclick",
                                      "down L shift+ctrl+alt+left+right+middle+double @300,5",
                                      "move alt @300,5"}));
    }

    void otherMessagesGetTheDefault_data() {
        QTest::addColumn<uint>("msg");
        QTest::newRow("WM_NULL") << 0u;
        QTest::newRow("WM_CLOSE") << 0x10u;
        QTest::newRow("WM_USER+1") << 0x401u;
        // 0x202 is a left release only as the second parameter of WM_USER. As the message itself
        // it must do nothing.
        QTest::newRow("mouse code as message") << 0x202u;
    }
    void otherMessagesGetTheDefault() {
        QFETCH(uint, msg);
        TIconTray t(nullptr);
        listen(t);
        t.SetRBtnPopupMenu(menu(nullptr, "R"));
        // Owns the menu that was made without an owner. Being declared after the tray, it is
        // destroyed first, while the tray is still there to be told that its menu is gone.
        std::unique_ptr<TPopupMenu> owned(t.RBtnPopupMenu());
        // The second parameter is a right release, which would log an event and open the menu if
        // the message number were not checked. The result starts at 77 so that the 0 is seen to be
        // written.
        TMessage m{msg, 1, 0x205, 77};
        t.WndProc(m);
        QCOMPARE(m.Result, 0);
        QCOMPARE(SendMessage(t.WindowHandle(), msg, 1, 0x205), 0);
        QVERIFY(events.isEmpty());
    }

    void rightButtonUpPopsTheMenuAtTheCursor() {
        Form form;
        auto* t = new TIconTray(&form);
        listen(*t);
        TPopupMenu* m = menu(&form, "R");
        t->SetRBtnPopupMenu(m);
        shell->cursor = {120, 90};
        mouse(*t, {0x204, 0x205});
        // The menu opens within the same message, with no wait, and after the handler for the
        // release has run.
        QCOMPARE(events, QStringList({"down R  @120,90", "up R  @120,90", "popup R"}));
        QVERIFY(m->menu()->isVisible());
        QCOMPARE(m->menu()->pos(), QPoint(120, 90));
    }

    void menuWithAutoPopupOff() {
        TIconTray t(nullptr);
        listen(t);
        auto m = std::unique_ptr<TPopupMenu>(menu(nullptr, "M"));
        m->AutoPopup = false;
        t.SetRBtnPopupMenu(m.get());
        t.SetLBtnPopupMenu(m.get());
        mouse(t, {0x204, 0x205, 0x201, 0x202});
        // The left menu would open only after the double-click time, so looking at once would
        // prove nothing for that button.
        runFor(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        QCOMPARE(events, QStringList({"down R  @10,20", "up R  @10,20", "down L  @10,20", "click",
                                      "up L  @10,20"}));
        QVERIFY(!m->menu()->isVisible());
    }

    void buttonUpWithoutMenuOrHandlers() {
        TIconTray t(nullptr);
        // All three buttons with no handler and no menu set: the tray must cope with the empty
        // ones, also after the time in which a left menu would open.
        mouse(t, {0x201, 0x202, 0x204, 0x205, 0x207, 0x208});
        runFor(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        QVERIFY(events.isEmpty());
    }

    // An open menu would take the second click of a double click, so the
    // left menu waits until no second click can come.
    void leftMenuDoesNotTakeTheDoubleClick() {
        TIconTray t(nullptr);
        listen(t);
        auto m = std::unique_ptr<TPopupMenu>(menu(nullptr, "L"));
        t.SetLBtnPopupMenu(m.get());
        const int wait = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50;

        mouse(t, {0x201, 0x202});
        QVERIFY(!m->menu()->isVisible());
        // The second press comes before the wait is over and must cancel the menu the first
        // release had scheduled. After the full wait there is still no "popup L" among the events.
        mouse(t, {0x203});
        runFor(wait);
        QCOMPARE(events, QStringList({"down L  @10,20", "click", "up L  @10,20", "dblclick",
                                      "down L double @10,20"}));

        events.clear();
        shell->cursor = {40, 50};
        // A single release with no second press following: the menu is still closed directly after
        // it and opens once the wait has passed.
        mouse(t, {0x202});
        QVERIFY(!m->menu()->isVisible());
        QTRY_VERIFY(m->menu()->isVisible());
        QCOMPARE(events, QStringList({"click", "up L  @40,50", "popup L"}));
        QCOMPARE(m->menu()->pos(), QPoint(40, 50));
    }

    void pendingLeftMenuFreedOrTrayGone() {
        auto m = std::unique_ptr<TPopupMenu>(menu(nullptr, "L"));
        auto t = std::make_unique<TIconTray>(nullptr);
        t->SetLBtnPopupMenu(m.get());
        mouse(*t, {0x202});
        // Freed while its opening is pending. The tray must forget it, as the next check shows,
        // and the timer must not touch it later.
        m.reset();
        QCOMPARE(t->LBtnPopupMenu(), nullptr);
        auto m2 = std::unique_ptr<TPopupMenu>(menu(nullptr, "L2"));
        auto t2 = std::make_unique<TIconTray>(nullptr);
        t2->SetLBtnPopupMenu(m2.get());
        mouse(*t2, {0x202});
        // The reverse case: the menu lives on, but the tray that was to open it is gone. The wait
        // below covers both timers.
        t2.reset();
        runFor(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        QVERIFY(events.isEmpty());
    }

    void oneMenuForBothButtonsThenFreed() {
        TIconTray t(nullptr);
        listen(t);
        auto* m = menu(nullptr, "M");
        t.SetRBtnPopupMenu(m);
        t.SetLBtnPopupMenu(m);
        TPopupMenu other(nullptr);
        // Removal of some other component, and an insertion of the menu itself, must both leave
        // the two pointers as they are.
        t.Notification(&other, TOperation::opRemove);
        t.Notification(m, TOperation::opInsert);
        QCOMPARE(t.RBtnPopupMenu(), m);
        QCOMPARE(t.LBtnPopupMenu(), m);
        // One menu stands in both places, so its removal has to clear both and not stop at the
        // first match. The buttons still give their events afterwards, only without a popup.
        delete m;
        QCOMPARE(t.RBtnPopupMenu(), nullptr);
        QCOMPARE(t.LBtnPopupMenu(), nullptr);
        mouse(t, {0x205, 0x202});
        runFor(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        QCOMPARE(events, QStringList({"up R  @10,20", "click", "up L  @10,20"}));
    }

    // A window that tracks the mouse has it taken away before the menu opens;
    // a menu of a tray that no window owns opens all the same.
    void popupEndsTheOwnerFormsMouseGrab_data() {
        QTest::addColumn<bool>("ownerIsForm");
        QTest::newRow("owner is a window") << true;
        QTest::newRow("owner is no window") << false;
    }
    void popupEndsTheOwnerFormsMouseGrab() {
        QFETCH(bool, ownerIsForm);
        Form form;
        TComponent plain(nullptr);
        QWidget tracker;
        tracker.show();
        // Qt lets a widget grab the mouse only while it is visible, so the window has to be up
        // before grabMouse().
        QVERIFY(QTest::qWaitForWindowExposed(&tracker));
        auto* t = new TIconTray(ownerIsForm ? static_cast<TComponent*>(&form) : &plain);
        auto* m = new TPopupMenu(&form);
        // Starts as a value that neither row expects. If OnPopup never ran, the comparison would
        // fail in both rows, also where null is expected.
        QWidget* grabberAtPopup = &form;
        m->OnPopup = [&] { grabberAtPopup = QWidget::mouseGrabber(); };
        t->SetRBtnPopupMenu(m);
        tracker.grabMouse();
        QCOMPARE(QWidget::mouseGrabber(), &tracker);
        mouse(*t, {0x205});
        // Read inside OnPopup, so the grab must have ended before the menu opens and not merely by
        // the end. With an owner that is no window, the tracker keeps it.
        QCOMPARE(grabberAtPopup, ownerIsForm ? nullptr : &tracker);
        QVERIFY(m->menu()->isVisible());
        tracker.releaseMouse();
    }

    void idsCountUpAndAreNotReused() {
        // A fresh process numbers its icons from 1.
        auto a = std::make_unique<TIconTray>(nullptr);
        auto b = std::make_unique<TIconTray>(nullptr);
        QCOMPARE(a->ID(), 1);
        QCOMPARE(b->ID(), 2);
        // Frees number 1, and the next tray must still get 3 and not the free one.
        a.reset();
        TIconTray c(nullptr);
        QCOMPARE(c.ID(), 3);
        // Counts the numbers given out, not the trays alive: only two exist at this point.
        QCOMPARE(shell->IconCount(), 3);
        c.SetIcon(someIcon());
        QCOMPARE(shell->records.back().uID, 3u);
        QVERIFY(b->WindowHandle() != c.WindowHandle());
    }

    void refusedCallRaisesAndKeepsTheState_data() {
        QTest::addColumn<bool>("addedBefore");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("refusedCall");
        QTest::newRow("add by icon") << false << "icon"
                                     << "add Old";
        // A tray that was not added yet answers a hint with an add, so the refused call carries
        // the new tip already.
        QTest::newRow("add by hint") << false << "hint"
                                     << "add New";
        QTest::newRow("add at loaded") << false << "loaded"
                                       << "add Old";
        QTest::newRow("modify by hint") << true << "hint"
                                        << "modify New";
        QTest::newRow("modify by show hint") << true << "showhint"
                                             << "modify ";
        QTest::newRow("modify at loaded") << true << "loaded"
                                          << "modify Old";
        QTest::newRow("delete by empty icon") << true << "empty"
                                              << "delete";
        QTest::newRow("delete") << true << "hide"
                                << "delete";
    }
    void refusedCallRaisesAndKeepsTheState() {
        QFETCH(bool, addedBefore);
        QFETCH(QString, step);
        QFETCH(QString, refusedCall);
        TIconTray t(nullptr);
        t.SetHint("Old");
        // SetIcon registers the icon; writing through Icon() supplies the picture without a call.
        // In the second case the tested step is therefore the first to reach the shell.
        if (addedBefore)
            t.SetIcon(someIcon());
        else
            t.Icon() = someIcon();
        // Drops the calls of the preparation, so that the list can be compared with the one
        // refused call. A retry after the refusal would show up as a second entry.
        shell->calls.clear();
        shell->refuse = true;
        try {
            if (step == QLatin1String("icon")) t.SetIcon(someIcon());
            if (step == QLatin1String("empty")) t.SetIcon(QIcon());
            if (step == QLatin1String("hint")) t.SetHint("New");
            if (step == QLatin1String("showhint")) t.SetShowHint(false);
            if (step == QLatin1String("loaded")) t.Loaded();
            if (step == QLatin1String("hide")) t.UpdateIcon(false);
            QFAIL("no error raised");
        } catch (const EIconTrayError& e) {
            QCOMPARE(e.Message(), QStringLiteral("Registration Error"));
        }
        QCOMPARE(shell->calls, QStringList{refusedCall});
        // Refusal leaves the registration as it was: a refused add leaves the tray unregistered, a
        // refused delete leaves it registered.
        QCOMPARE(t.Registered(), addedBefore);
        // The assigned value is kept although the shell refused it.
        if (step == QLatin1String("hint")) QCOMPARE(t.Hint(), AnsiString("New"));
        if (step == QLatin1String("empty")) QVERIFY(t.Icon().isNull());
        if (step == QLatin1String("showhint")) QVERIFY(!t.ShowHint());
        // Once the shell takes calls again, the tray catches up.
        shell->refuse = false;
        t.UpdateIcon(true);
        // The first three letters tell the operation. After the refused "empty" step the icon is
        // null but still in the tray, so asking to show it makes the delete that is overdue;
        // otherwise it is a modify or an add, depending on the earlier state.
        QCOMPARE(shell->calls.back().left(3), t.Icon().isNull() ? QStringLiteral("del")
                                              : addedBefore     ? QStringLiteral("mod")
                                                                : QStringLiteral("add"));
    }

    void destructionCompletesWhenTheRemovalIsRefused() {
        auto t = std::make_unique<TIconTray>(nullptr);
        listen(*t);
        t->SetIcon(someIcon());
        // Kept aside because the tray cannot be asked for it once it is destroyed.
        const MessageWindow wnd = t->WindowHandle();
        shell->refuse = true;
        // The shell refuses the removal here, the same refusal that raises an error in UpdateIcon.
        // It must not leave the destructor, where it would end the program.
        t.reset();
        QCOMPARE(shell->calls, QStringList({"add ", "delete"}));
        // Its window is gone: the shell's late messages reach nobody.
        QCOMPARE(SendMessage(wnd, WM_USER, 1, 0x203), 0);
        QVERIFY(events.isEmpty());
    }

    void errorInAHandlerEndsInTheErrorBox() {
        TIconTray t(nullptr);
        listen(t);
        t.OnDblClick = [](TComponent*) { throw Exception(QStringLiteral("broken")); };
        mouse(t, {0x203, 0x202});
        QCOMPARE(errors, QStringList{"broken."});
        // The double-click handler throws, so the "down" that normally follows "dblclick" is
        // missing. The release after it is handled as usual. The box text has a full stop added to
        // "broken".
        QCOMPARE(events, QStringList({"click", "up L  @10,20"}));
    }

    void designModeMakesNoCalls() {
        TComponent designer(nullptr);
        // Set before the tray is made, which then comes up without a window. Assignments must
        // still be kept as properties, the hint cut to 63 bytes included, but nothing may reach
        // the shell or open the menu.
        designer.SetDesigning(true);
        auto* t = new TIconTray(&designer);
        auto m = std::make_unique<TPopupMenu>(nullptr);
        QCOMPARE(t->WindowHandle(), MessageWindow(0));
        t->SetIcon(someIcon());
        t->SetHint(QByteArray(70, 'h'));
        t->SetShowHint(false);
        t->SetRBtnPopupMenu(m.get());
        t->Loaded();
        t->UpdateIcon(true);
        t->PopupAtCursor({1, 1}, m.get());
        TMessage msg{WM_USER, 0, 0x205, 0};
        t->WndProc(msg);
        QVERIFY(!t->Icon().isNull());
        QCOMPARE(t->Hint(), QByteArray(63, 'h'));
        QVERIFY(!t->ShowHint());
        QCOMPARE(t->RBtnPopupMenu(), m.get());
        QVERIFY(!t->Registered());
        QVERIFY(!t->Visible());
        QVERIFY(!m->menu()->isVisible());
        // Deleted before the last check, so that destruction is covered by it too.
        delete t;
        QVERIFY(shell->calls.isEmpty());
    }

    void visibleNeedsTheIconInTheTray() {
        TIconTray t(nullptr);
        QVERIFY(!t.Visible());
        t.SetIcon(someIcon());
        QVERIFY(t.Visible());
        t.SetIcon(QIcon());
        QVERIFY(!t.Visible());
    }

    void hideMainFormKeepsTheWindowBack() {
        // ShowMainForm belongs to the application and outlives the test, so it is set at the start
        // and put back at the end.
        Application->ShowMainForm = true;
        TIconTray shown(nullptr);
        shown.Loaded();
        QVERIFY(Application->ShowMainForm);
        TIconTray hidden(nullptr);
        // Set before Loaded(), the call after which the application's flag is seen to change. The
        // first tray leaves it alone and must not hide the window.
        hidden.HideMainForm = true;
        hidden.Loaded();
        QVERIFY(!Application->ShowMainForm);
        Application->ShowMainForm = true;
    }
};

int main(int argc, char** argv) {
    // Menus and icon pictures need a GUI application, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen when this object is constructed, so the variable has to be set before
    // it. Both application objects are declared ahead of the test object and so outlive it.
    QApplication app(argc, argv);
    TApplication application;
    IconTrayTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_icontray.moc"
