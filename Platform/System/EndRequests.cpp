/*
 * Turns termination signals and session end into calls of one handler on the event loop. A signal
 * sends its number through a non-blocking pipe, whose read end wakes a notifier; the session
 * manager's request reaches the handler directly.
 */
#include "Platform/System/EndRequests.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int wakeFds[2] = {-1, -1};

void onSignal(int signal) {
    // The interrupted code may be about to read errno, which the write can change.
    const int saved = errno;
    const char byte = char(signal);
    // Async-signal-safe; a full pipe already holds a pending request.
    [[maybe_unused]] const ssize_t n = ::write(wakeFds[1], &byte, 1);
    errno = saved;
}

} // namespace

void WatchEndRequests(QObject* context, std::function<void()> handler) {
    // The pipe must exist before the signal handlers are installed. If it cannot be made, the
    // signals keep their present action.
    if (wakeFds[0] < 0 && ::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        wakeFds[0] = wakeFds[1] = -1;
    if (wakeFds[0] >= 0) {
        auto* notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, context);
        QObject::connect(notifier, &QSocketNotifier::activated, context, [handler] {
            char buffer[64];
            // Empties the pipe, or the notifier would fire again; signals that came close together
            // merge into one call.
            while (::read(wakeFds[0], buffer, sizeof buffer) > 0) {
            }
            handler();
        });
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : {SIGTERM, SIGHUP, SIGINT})
            ::sigaction(signal, &action, nullptr);
    }
#ifndef QT_NO_SESSIONMANAGER
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(app, &QGuiApplication::commitDataRequest, context,
                         [handler](QSessionManager&) { handler(); });
#endif
}
