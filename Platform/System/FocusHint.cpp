#include "Platform/System/FocusHint.h"

#include "Platform/System/Log.h"

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <X11/extensions/XI2.h>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<uint32_t> property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name,
                               xcb_atom_t type) {
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 64), nullptr),
        &std::free);
    if (!reply || reply->format != 32) return {};
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

// ICCCM: WM_HINTS is nine 32-bit fields, the first the flags, the second
// the input field (used when flag 1 is set).
constexpr uint32_t InputHint = 1;
constexpr size_t HintFields = 9;

// How long after a press (in the server's milliseconds) an offer still
// comes from it. The toolkit's own request to activate, which the press sets
// off, is stamped when the toolkit gets to it: on a loaded machine that was
// seen more than 200 ms after the press, and the window took the focus.
// A second still passes before anyone reaches for the title bar after
// pressing a label.
constexpr uint32_t PressEcho = 1000;

// How long a press may come after the offer it set off has made its way
// back (XWayland gets the press from the compositor after the offer).
constexpr int LatePress = 400;
constexpr int LatePressOverLabels = 1500;

constexpr uint16_t AnyButton = XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 |
                               XCB_KEY_BUT_MASK_BUTTON_3 | XCB_KEY_BUT_MASK_BUTTON_4 |
                               XCB_KEY_BUT_MASK_BUTTON_5;

// XI2's device event as xcb hands it over (xcb_input_button_press_event_t),
// up to the position: only the fields read here.
struct XiDeviceEvent {
    uint8_t response_type;
    uint8_t extension;
    uint16_t sequence;
    uint32_t length;
    uint16_t event_type;
    uint16_t deviceid;
    uint32_t time;
    uint32_t detail;
    xcb_window_t root;
    xcb_window_t event;
    xcb_window_t child;
    uint32_t full_sequence;
    int32_t root_x; // 16.16 fixed point
    int32_t root_y;
    int32_t event_x;
    int32_t event_y;
};

// The window takes no focus by itself; each WM_TAKE_FOCUS is answered by
// the press it came from. Window managers offer the focus with the press's
// time, before or after they let the press through to the window, so an
// offer is matched with its press either way: a press already seen; a press
// still held (the window manager holds the pointer until it lets the press
// through); or a press already let through, which comes before a mark this
// window sends itself. An offer without a press (a key, the title bar, a
// request to activate) is taken.
class ZoneWatch : public QObject, public QAbstractNativeEventFilter {
public:
    explicit ZoneWatch(QWidget* zone) : QObject(zone), zone_(zone) {
        zone->window()->installEventFilter(this);
        qApp->installNativeEventFilter(this);
        watches().push_back(this);
    }
    ~ZoneWatch() override {
        std::erase(watches(), this);
        if (qApp) qApp->removeNativeEventFilter(this);
    }

    static ZoneWatch* of(QWindow* window) {
        for (ZoneWatch* w : watches())
            if (w->window_ == window) return w;
        return nullptr;
    }
    void takeNextOffer() { takeNext_ = true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The top-level's own window exists once it is shown.
        if (watched == zone_->window()) {
            if (event->type() == QEvent::Show && !window_) {
                window_ = zone_->window()->windowHandle();
                if (window_) window_->installEventFilter(this);
            }
            return false;
        }
        // Activated: a request to activate has been met, one way or another.
        if (event->type() == QEvent::FocusIn) takeNext_ = false;
        return false;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !window_ || !window_->handle()) return false;
        xcb_connection_t* c = connection();
        if (!c) return false;
        const auto w = xcb_window_t(window_->winId());
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY:
            // The toolkit writes the hint anew each time it shows the window.
            if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == w)
                SetTakesFocus(window_, false);
            return false;
        case XCB_BUTTON_PRESS: {
            const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
            if (press->event == w) pressed(press->time, press->event_x, press->event_y);
            return false;
        }
        case XCB_GE_GENERIC: {
            // The toolkit takes the pointer and touches through XI2.
            const auto* press = static_cast<const XiDeviceEvent*>(message);
            init(c);
            if (press->extension == xinput_ &&
                (press->event_type == XI_ButtonPress || press->event_type == XI_TouchBegin) &&
                press->event == w)
                pressed(press->time, press->event_x >> 16, press->event_y >> 16);
            return false;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (m->window != w || m->format != 32) return false;
            init(c);
            if (m->type == mark_) {
                // No press came before the mark. Under XWayland the
                // compositor passes the press on after its offer, so a press
                // may still come: the offer is taken only if none does soon.
                if (offer_ && *offer_ == m->data.data32[0]) {
                    const uint32_t offer = *offer_;
                    QTimer::singleShot(lateWait_, this, [this, offer] {
                        if (offer_ && *offer_ == offer) {
                            focus(offer, "an offer with no press");
                            offer_.reset();
                        }
                    });
                }
                return true;
            }
            if (m->type == protocols_ && m->data.data32[0] == takeFocus_)
                offered(c, w, m->data.data32[1]);
            return false; // the toolkit still passes the focus on to a modal dialog
        }
        default:
            return false;
        }
    }

private:
    struct Press {
        uint32_t time;
        bool onZone;
    };

    static std::vector<ZoneWatch*>& watches() {
        static std::vector<ZoneWatch*> all;
        return all;
    }

    void init(xcb_connection_t* c) {
        if (protocols_) return;
        protocols_ = atom(c, "WM_PROTOCOLS");
        takeFocus_ = atom(c, "WM_TAKE_FOCUS");
        mark_ = atom(c, "_PIRUM_FOCUS_OFFER");
        const char name[] = "XInputExtension";
        const Reply<xcb_query_extension_reply_t> xi(
            xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr),
            &std::free);
        if (xi && xi->present) xinput_ = xi->major_opcode;
    }

    void pressed(uint32_t time, int x, int y) {
        const bool onZone = overZone(x, y);
        lastPress_ = Press{time, onZone};
        if (offer_) {
            if (!onZone) focus(time, "an offer met by a press outside the labels");
            offer_.reset();
        } else if (!onZone && !window_->isActive()) {
            // Also where the window manager offers nothing for a click.
            focus(time, "a press outside the labels");
        }
    }

    void offered(xcb_connection_t* c, xcb_window_t w, uint32_t time) {
        offer_.reset();
        if (takeNext_) {
            takeNext_ = false;
            focus(time, "an offer asked for");
            return;
        }
        // The press's own time, or a moment later (a request to activate
        // that the press set off, stamped with its release).
        if (lastPress_ && time != XCB_CURRENT_TIME && time - lastPress_->time <= PressEcho) {
            if (!lastPress_->onZone) focus(time, "an offer of a press outside the labels");
            return;
        }
        const Reply<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(c, xcb_query_pointer(c, w), nullptr), &std::free);
        if (pointer && pointer->same_screen && (pointer->mask & AnyButton)) {
            if (!overZone(pointer->win_x, pointer->win_y))
                focus(time, "an offer while a button is held outside the labels");
            return;
        }
        // With the pointer over the labels a press is the likely cause, and
        // a loaded machine may pass it on late: it is waited for longer.
        lateWait_ = pointer && pointer->same_screen && overZone(pointer->win_x, pointer->win_y)
                        ? LatePressOverLabels
                        : LatePress;
        // A press let through already is on its way, ahead of the mark.
        offer_ = time;
        xcb_client_message_event_t mark{};
        mark.response_type = XCB_CLIENT_MESSAGE;
        mark.format = 32;
        mark.window = w;
        mark.type = mark_;
        mark.data.data32[0] = time;
        xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&mark));
        xcb_flush(c);
    }

    // In the window's own pixels.
    bool overZone(int x, int y) const {
        if (!zone_->isVisible()) return false;
        const qreal ratio = window_->devicePixelRatio();
        const QPoint at = zone_->mapFrom(zone_->window(), QPointF(x / ratio, y / ratio).toPoint());
        return zone_->rect().contains(at);
    }

    void focus(uint32_t time, const char* why) {
        qCInfo(lcPaste).nospace() << "the window takes the focus: " << why << " (offer " << time
                                  << ", last press " << (lastPress_ ? lastPress_->time : 0) << ")";
        xcb_connection_t* c = connection();
        // A modal dialog gets the focus from the toolkit instead.
        if (!c || !window_ || QGuiApplication::modalWindow()) return;
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window_->winId()), time);
        xcb_flush(c);
    }

    QWidget* zone_;
    QPointer<QWindow> window_;
    std::optional<Press> lastPress_;
    std::optional<uint32_t> offer_; // waiting for its press or the mark
    bool takeNext_ = false;
    int lateWait_ = LatePress; // for the offer waiting for its mark
    xcb_atom_t protocols_ = XCB_ATOM_NONE;
    xcb_atom_t takeFocus_ = XCB_ATOM_NONE;
    xcb_atom_t mark_ = XCB_ATOM_NONE;
    uint8_t xinput_ = 0;
};

} // namespace

void KeepFocusOffZone(QWidget* zone) {
    new ZoneWatch(zone);
}

void TakeNextFocusOffer(QWindow* window) {
    if (ZoneWatch* watch = ZoneWatch::of(window)) watch->takeNextOffer();
}

void SetTakesFocus(QWindow* window, bool takes) {
    xcb_connection_t* c = connection();
    if (!c || !window || !window->handle()) return;
    const auto w = xcb_window_t(window->winId());

    const xcb_atom_t wmHints = atom(c, "WM_HINTS");
    std::vector<uint32_t> hints = property(c, w, wmHints, wmHints);
    hints.resize(std::max(hints.size(), HintFields), 0);
    hints[0] |= InputHint;
    hints[1] = takes ? 1 : 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, wmHints, wmHints, 32, uint32_t(hints.size()),
                        hints.data());

    // WM_TAKE_FOCUS stays (see the header), and the protocols are written
    // again with the hint: mutter (43) only goes by the new hint once they
    // have changed too, and otherwise moves the focus to no window.
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t takeFocus = atom(c, "WM_TAKE_FOCUS");
    std::vector<uint32_t> list = property(c, w, protocols, XCB_ATOM_ATOM);
    if (std::find(list.begin(), list.end(), takeFocus) == list.end()) list.push_back(takeFocus);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, protocols, XCB_ATOM_ATOM, 32,
                        uint32_t(list.size()), list.data());
    xcb_flush(c);
}
