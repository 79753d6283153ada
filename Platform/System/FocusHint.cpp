#include "Platform/System/FocusHint.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <memory>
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

// Follows the pointer over the window: the hint is off while it is over
// the zone. A press elsewhere in a window that is not active asks for the
// focus: the window manager may have taken the press while the hint was
// still off.
class ZoneWatch : public QObject {
public:
    explicit ZoneWatch(QWidget* zone) : QObject(zone), zone_(zone) {
        zone->window()->installEventFilter(this);
    }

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
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::Enter:
            follow(overZone(event));
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            follow(false);
            break;
        case QEvent::FocusOut:
            // Back from an activation that set the hint on: where the
            // pointer is decides again.
            follow(overZone(QCursor::pos()), true);
            break;
        case QEvent::MouseButtonPress:
            if (!overZone(event) && !window_->isActive()) {
                follow(false, true);
                window_->requestActivate();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool overZone(QEvent* event) const {
        const QPointF at = event->type() == QEvent::Enter
                               ? static_cast<QEnterEvent*>(event)->globalPosition()
                               : static_cast<QMouseEvent*>(event)->globalPosition();
        return overZone(at.toPoint());
    }
    bool overZone(const QPoint& global) const {
        return zone_->isVisible() && zone_->rect().contains(zone_->mapFromGlobal(global));
    }
    void follow(bool over, bool force = false) {
        if (over == over_ && !force) return;
        over_ = over;
        SetTakesFocus(window_, !over);
    }

    QWidget* zone_;
    QPointer<QWindow> window_;
    bool over_ = false;
};

} // namespace

void KeepFocusOffZone(QWidget* zone) {
    new ZoneWatch(zone);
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
