/*
 * Records what happens on an X server's root window, over a connection of its own. The constructor
 * selects the root's events and waits for a round trip, so that whatever happens afterwards is
 * queued for this connection. poll() moves the queue into the lists of created and mapped windows,
 * pop-up heights and message pieces. The counting methods read only those lists, so their answers
 * date from the last poll().
 */
#include "support/RootWatch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The 0 asks the server to create a name that it does not know yet, so the atom is there before
// the first sender uses it. A failed reply gives 0.
unsigned atom(xcb_connection_t* c, const char* name) {
    const Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return r ? r->atom : 0;
}

void sync(xcb_connection_t* c) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

RootWatch::RootWatch(const QString& display) {
    c_ = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(c_)) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    idMask_ = xcb_get_setup(c_)->resource_id_mask;
    begin_ = atom(c_, "_NET_STARTUP_INFO_BEGIN");
    more_ = atom(c_, "_NET_STARTUP_INFO");
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c_, screen->root, XCB_CW_EVENT_MASK, &mask);
    sync(c_);
    root_ = screen->root;
}

RootWatch::~RootWatch() {
    xcb_disconnect(c_);
}

int RootWatch::windowsCreatedExcept(unsigned window) const {
    // With a mask of 0x1fffff, windows 0x400003 and 0x40000a both reduce to 0x400000 and count as
    // one client's.
    return int(std::count_if(created_.begin(), created_.end(),
                             [&](unsigned w) { return (w & ~idMask_) != (window & ~idMask_); }));
}

int RootWatch::lowPopupsShownBy(unsigned window, int maxHeight) const {
    return int(std::count_if(mapped_.begin(), mapped_.end(), [&](unsigned w) {
        const auto popup = popupHeights_.find(w);
        return (w & ~idMask_) == (window & ~idMask_) && popup != popupHeights_.end() &&
               popup->second < maxHeight;
    }));
}

void RootWatch::poll() {
    if (!ok()) return;
    sync(c_);
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        const Reply<xcb_generic_event_t> owned(event, &std::free);
        // The top bit only marks events sent by another client, so it is masked off before
        // comparing.
        const int type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* e = reinterpret_cast<const xcb_create_notify_event_t*>(event);
            created_.push_back(e->window);
            if (e->override_redirect) popupHeights_[e->window] = e->height;
        } else if (type == XCB_MAP_NOTIFY) {
            mapped_.push_back(reinterpret_cast<const xcb_map_notify_event_t*>(event)->window);
        } else if (type == XCB_CLIENT_MESSAGE) {
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (m->format != 8 || (m->type != begin_ && m->type != more_)) continue;
            QByteArray& text = pending_[m->window];
            if (m->type == begin_) text.clear();
            const auto* data = reinterpret_cast<const char*>(m->data.data8);
            const qsizetype n = qsizetype(strnlen(data, sizeof m->data.data8));
            text.append(data, n);
            // A piece carries 20 bytes, and one with a zero byte in it is the last: 45 bytes come
            // as 20, 20 and 5. A text of exactly 40 needs a third piece that starts with the zero.
            if (n < qsizetype(sizeof m->data.data8))
                messages_ << pending_.extract(m->window).mapped();
        }
    }
}
