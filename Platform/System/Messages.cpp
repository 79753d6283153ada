/*
 * Keeps hidden windows as entries in one map from id to handler. AllocateHWnd adds an entry,
 * SendMessage looks it up and runs the handler before it returns, and DeallocateHWnd takes the
 * entry out.
 */
#include "Platform/System/Messages.h"

#include <map>
#include <utility>

namespace {

// Built at the first call, so it is ready whenever another file's static initialiser asks for a
// window.
std::map<MessageWindow, std::function<void(TMessage&)>>& windows() {
    static std::map<MessageWindow, std::function<void(TMessage&)>> all;
    return all;
}
// Raised before it is used: the first window gets 1, the next 2, whether or not 1 was released
// meanwhile.
MessageWindow lastWindow = 0;

} // namespace

MessageWindow AllocateHWnd(std::function<void(TMessage&)> wndProc) {
    windows()[++lastWindow] = std::move(wndProc);
    return lastWindow;
}

void DeallocateHWnd(MessageWindow wnd) {
    windows().erase(wnd);
}

std::int32_t SendMessage(MessageWindow wnd, std::uint32_t msg, std::int32_t wParam,
                         std::int32_t lParam) {
    auto it = windows().find(wnd);
    if (it == windows().end() || !it->second) return 0;
    // A copy: the handler may release its own window.
    const std::function<void(TMessage&)> handler = it->second;
    TMessage message{msg, wParam, lParam, 0};
    handler(message);
    return message.Result;
}

std::int32_t DefWindowProc(MessageWindow, std::uint32_t, std::int32_t, std::int32_t) {
    return 0;
}
