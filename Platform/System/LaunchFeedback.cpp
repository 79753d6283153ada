#include "Platform/System/LaunchFeedback.h"

#include "Platform/System/DesktopSession.h"
#include "Platform/System/Log.h"

#include <QByteArray>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A value as the protocol reads it: in quotes when it holds a blank, a quote
// or a backslash, those two escaped.
QByteArray quoted(const QByteArray& value) {
    if (!value.contains(' ') && !value.contains('"') && !value.contains('\\')) return value;
    QByteArray out("\"");
    for (char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

xcb_screen_t* screenOf(xcb_connection_t* c, int number) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (; it.rem > 0; xcb_screen_next(&it), --number)
        if (number == 0) return it.data;
    return nullptr;
}

// The message goes to the root window in pieces of 20 bytes, its closing NUL
// included; the first piece opens it, the window tells the pieces apart.
void send(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, const QByteArray& text) {
    constexpr qsizetype piece = 20;
    const xcb_atom_t begin = atom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(c, "_NET_STARTUP_INFO");
    const qsizetype length = text.size() + 1;
    for (qsizetype sent = 0; sent < length; sent += piece) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = sent == 0 ? begin : more;
        std::memcpy(event.data.data8, text.constData() + sent,
                    size_t(std::min(piece, text.size() - sent)));
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
    }
}

} // namespace

namespace LaunchFeedback {

void End() {
    const QByteArray id = qgetenv("DESKTOP_STARTUP_ID");
    qunsetenv("DESKTOP_STARTUP_ID");
    if (!DesktopSession::IsActivationToken(id)) return;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    const xcb_screen_t* screen = xcb_connection_has_error(c) ? nullptr : screenOf(c, screenNumber);
    if (screen) {
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, -100, -100, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        send(c, screen->root, window, "remove: ID=" + quoted(id));
        xcb_destroy_window(c, window);
        // One round trip: the server has taken every piece before this start ends.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        qCInfo(lcDesktop) << "launch" << id << "ended";
    }
    xcb_disconnect(c);
}

} // namespace LaunchFeedback
