#pragma once
// Requests from outside to end the program: SIGTERM, SIGHUP and SIGINT (log-out,
// shutdown, a closed terminal, Ctrl+C) and the end of the desktop session.
#include <functional>

class QObject;

// Each request becomes one call of `handler` on the event loop, with `context`
// (the handler stops with it). The signal handler itself only writes a byte
// into a pipe that the loop watches.
void WatchEndRequests(QObject* context, std::function<void()> handler);
