#pragma once
#include <functional>
#include <utility>
#include <vector>

// Whoever wants to hear of a change: any number of listeners, told in the
// order they were added.
template <class... Args> class Listeners {
public:
    void Add(std::function<void(Args...)> listener) { listeners_.push_back(std::move(listener)); }
    void operator()(Args... args) const {
        // A copy: a listener may add another while it is told.
        const auto now = listeners_;
        for (const auto& listener : now)
            listener(args...);
    }

private:
    std::vector<std::function<void(Args...)>> listeners_;
};
