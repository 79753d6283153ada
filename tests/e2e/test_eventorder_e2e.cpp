// The real main window in this process on a private X server, with its event
// loop held at the moment that matters while the X server and the window
// manager go on: a click right after a note shows at a row reaches the row
// under the note, a restore that the window never hears of still leaves
// Ctrl+T working, an expose reported after Ctrl+T's minimise is no restore,
// and the icon's menu opened before the lost focus is reported stays open.
#include "Platform/Vcl/PassiveTip.h"
#include "Platform/Vcl/TComboBox.h"
#include "Platform/Vcl/TPopupMenu.h"
#include "support/WindowFixture.h"
#include "support/XSession.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QMenu>
#include <QPushButton>
#include <QThread>
#include <QtTest>
#include <cstdint>
#include <xcb/xcb.h>

namespace {

// Everything this process has asked of the X server has been done.
void syncWithServer() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Polls without letting the window handle anything meanwhile.
bool holdUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    return true;
}

// An Expose of the whole window, as the X server sends one when a window
// over it goes; queued behind what this process asked before.
void sendExpose(QWidget* window) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    xcb_expose_event_t expose{};
    expose.response_type = XCB_EXPOSE;
    expose.window = xcb_window_t(window->winId());
    expose.width = std::uint16_t(window->width());
    expose.height = std::uint16_t(window->height());
    xcb_send_event(c, 0, expose.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&expose));
    xcb_flush(c);
}

// Counts the spontaneous show events of a widget.
class ShowCounter : public QObject {
public:
    int shows = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && event->spontaneous()) ++shows;
        return false;
    }
};

// The notification-area icon's window once the tray host has taken it.
QString trayIconWindow(const XSession& session) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QSystemTrayIconSys") && session.isViewable(QString::number(w->winId())))
            return QString::number(w->winId());
    return {};
}

// Holds back the X server's first FocusOut of a window and hands it on
// later: the toolkit then reports the lost focus late, as under load.
class LateFocusOut : public QAbstractNativeEventFilter {
public:
    LateFocusOut(QWidget* window, int delayMs)
        : window_(xcb_window_t(window->winId())), delayMs_(delayMs) {
        qApp->installNativeEventFilter(this);
    }
    ~LateFocusOut() override { qApp->removeNativeEventFilter(this); }
    LateFocusOut(const LateFocusOut&) = delete;
    LateFocusOut& operator=(const LateFocusOut&) = delete;
    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The one handed on comes back marked as sent by a client.
        if (held_ || event->response_type != XCB_FOCUS_OUT) return false;
        auto* focus = reinterpret_cast<xcb_focus_out_event_t*>(event);
        if (focus->event != window_ || focus->mode != XCB_NOTIFY_MODE_NORMAL) return false;
        held_ = true;
        const xcb_focus_out_event_t copy = *focus;
        QTimer::singleShot(delayMs_, [copy] {
            auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
            xcb_send_event(x11->connection(), 0, copy.event, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&copy));
            xcb_flush(x11->connection());
        });
        return true;
    }
    bool held() const { return held_; }

private:
    xcb_window_t window_;
    int delayMs_;
    bool held_ = false;
};

constexpr int ZipRow = 3, AddressRow = 4;

} // namespace

class EventOrderE2E : public QObject {
    Q_OBJECT
    XSession& x;
    WindowFixture w;

    QString window() const { return QString::number(w.form->winId()); }
    QString wmState() const {
        return x.run("xprop", {"-id", window(), "WM_STATE"}).section(u'\n', 1, 1).trimmed();
    }
    bool hasFocus(int row) const {
        QWidget* focus = w.form->focusWidget();
        return focus && (focus == w.combo(row) || w.combo(row)->isAncestorOf(focus));
    }

public:
    explicit EventOrderE2E(XSession& session) : x(session) {}

private slots:
    void init() {
        QVERIFY(w.openWindow());
        w.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    }
    void cleanup() {
        SetPassiveTipShownHook({});
        w.closeWindow();
        x.stopTrayHost();
    }

    // The note lies over the row below the one it speaks of. The click is
    // made before the window has handled anything after showing the note.
    void clickRightAfterANoteReachesTheRowUnderIt_data() {
        QTest::addColumn<int>("row"); // where the note shows
        QTest::newRow("copy sign over the next label") << 0;
        QTest::newRow("postal note over the address box") << ZipRow;
    }
    void clickRightAfterANoteReachesTheRowUnderIt() {
        QFETCH(int, row);
        TForm1& form = *w.form;
        form.SetPostalCodes(
            PostalCodes::Directory(QStringLiteral(PIRUM_SOURCE_DIR "/Postal/postal-codes.dat")));
        setRow(form, 0, QStringLiteral("first"), {});
        setRow(form, 1, QStringLiteral("second"), {});
        setRow(form, ZipRow, QStringLiteral("999-9999"), {}); // no such code
        w.combo(ZipRow)->setFocus();
        // What lies under the note: the next row's label, or the address box.
        QWidget* under = row == ZipRow ? static_cast<QWidget*>(w.combo(AddressRow))
                                       : static_cast<QWidget*>(form.row(row + 1).label);
        QRect target;
        SetPassiveTipShownHook([&](QWidget* note) {
            target = note->frameGeometry() & QRect(under->mapToGlobal(QPoint(0, 0)), under->size());
            syncWithServer();
            if (!target.isEmpty()) x.clickAt(target.center().x(), target.center().y());
        });
        if (row == ZipRow)
            form.FillAddressFromRow(ZipRow); // what Return in the row does after the register
        else
            form.CopyText(row); // what a click on the label does
        SetPassiveTipShownHook({});
        QVERIFY2(!target.isEmpty(), "no note over the next row");
        if (row == ZipRow) {
            QTRY_VERIFY2_WITH_TIMEOUT(hasFocus(AddressRow), "the click went to the note", 5000);
            x.type(window(), QStringLiteral("Tokyo"));
            QTRY_COMPARE_WITH_TIMEOUT(w.combo(AddressRow)->Text(), QStringLiteral("Tokyo"), 5000);
            QCOMPARE(w.combo(ZipRow)->Text(), QStringLiteral("999-9999"));
        } else {
            // The click copies the next row. Read here: the clipboard is this
            // process's own.
            QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(),
                                      QStringLiteral("second"), 5000);
        }
    }

    // Without a tray host Ctrl+T minimises. A part of the window uncovered
    // just before (the copy sign closing on the same key) is reported after
    // the minimise, while the window manager has not taken the window away
    // yet: that is no restore, and the window goes.
    void exposeRightAfterCtrlTLeavesItMinimised() {
        TForm1& form = *w.form;
        QVERIFY(!Application->TrayAvailable());
        ShowCounter counter;
        form.installEventFilter(&counter);
        // Here before the minimise, handled after it, before the window
        // manager's unmap.
        sendExpose(&form);
        syncWithServer();
        menuItem(form, "TBin1")->Click(); // what Ctrl+T does
        QTRY_VERIFY2_WITH_TIMEOUT(counter.shows > 0, "the late expose showed nothing", 10000);
        form.removeEventFilter(&counter);
        QVERIFY2(form.isMinimized(), "the late expose brought the window back");
        QVERIFY(XSession::waitFor([&] { return wmState().contains("Iconic"); }));
        QVERIFY(!menuItem(form, "TBin1")->Enabled());
    }

    // Without a tray host Ctrl+T minimises. Here the window manager brings the
    // window back before the window reads its state, so the window is never
    // told that it was minimised and restored.
    void restoreNeverReportedLeavesCtrlTWorking() {
        TForm1& form = *w.form;
        QVERIFY(!Application->TrayAvailable());
        menuItem(form, "TBin1")->Click(); // what Ctrl+T does
        QVERIFY(!menuItem(form, "TBin1")->Enabled());
        syncWithServer();
        QVERIFY2(holdUntil([&] { return wmState().contains("Iconic"); }), "not minimised");
        x.run("xdotool", {"windowactivate", "--sync", window()}, 5000);
        QVERIFY2(holdUntil([&] { return wmState().contains("Normal"); }), "not brought back");

        QTRY_VERIFY2_WITH_TIMEOUT(menuItem(form, "TBin1")->Enabled(),
                                  "タスクトレイに入れる stays disabled", 5000);
        QVERIFY(!menuItem(form, "Resize1")->Enabled());
        x.clickLabel(window(), 0);
        x.key(window(), QStringLiteral("ctrl+t"));
        QVERIFY2(XSession::waitFor([&] { return wmState().contains("Iconic"); }),
                 "Ctrl+T did not minimise the window");
    }

    // With a tray host Ctrl+T hides the window. The toolkit reports the lost
    // focus a moment after the X server has moved it, and that report closes
    // open menus: a right click on the icon in between still gives a menu
    // that stays open.
    void iconMenuRightAfterCtrlTOutlastsTheLostFocus() {
        TForm1& form = *w.form;
        x.startTrayHost();
        QString icon;
        QVERIFY2(XSession::waitFor([&] { return !(icon = trayIconWindow(x)).isEmpty(); }),
                 "no tray icon");
        QVERIFY(Application->TrayAvailable());
        QCOMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
        const QRect place = x.geometry(icon);

        LateFocusOut late(&form, 100);
        menuItem(form, "TBin1")->Click(); // what Ctrl+T does
        x.clickAt(place.center().x(), place.center().y(), 3);
        QMenu* menu = form.PopupMenu1->menu();
        QTRY_VERIFY2_WITH_TIMEOUT(QGuiApplication::applicationState() != Qt::ApplicationActive &&
                                      menu->isVisible(),
                                  "the menu did not outlast the lost focus", 5000);
        QVERIFY(late.held());
        QVERIFY(!form.isVisible());
        menu->hide();
    }
};

int main(int argc, char** argv) {
    return XSession::runInProcess(argc, argv, {.windowManager = true}, [&](XSession& x) {
        EventOrderE2E test(x);
        return QTest::qExec(&test, argc, argv);
    });
}
#include "test_eventorder_e2e.moc"
