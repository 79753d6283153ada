#pragma once
// The display connection lost under the running program (the X server or the
// compositor ended or crashed): the toolkit says so and ends the process at
// once from inside its event loop, with no close and no quit. While a watch
// is held, `handler` runs first, once, on the main thread; it must not touch
// a window, as there is no display any more. A plugin that says so on a
// thread of its own (wayland) is held until the handler has run there.
#include <functional>

class DisplayLossWatch {
public:
    explicit DisplayLossWatch(std::function<void()> handler);
    ~DisplayLossWatch();
    DisplayLossWatch(const DisplayLossWatch&) = delete;
    DisplayLossWatch& operator=(const DisplayLossWatch&) = delete;
};
