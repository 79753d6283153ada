#include "Platform/System/DisplayLoss.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSemaphore>
#include <QThread>
#include <QtGlobal>
#include <mutex>
#include <utility>

namespace {

// The handler and whether it ran, guarded: the Wayland plugin says its
// message on its own reading thread.
std::mutex lossMutex;
std::function<void()> lossHandler;
bool lossRunning = false;
QSemaphore lossDone;
QtMessageHandler previousHandler = nullptr;

// What the toolkit's platform plugins say right before they end the process
// because their connection is gone (Qt 6: xcb on the main thread, then
// exit(1); wayland on its reading thread, then _exit(1)). The end-to-end
// tests that kill the X server and the compositor catch a change.
bool announcesLoss(const QString& message) {
    return message.startsWith(QLatin1String("The X11 connection broke")) ||
           message.startsWith(QLatin1String("The Wayland connection broke")) ||
           message.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

// On the main thread: the handler, once.
void runHandler() {
    std::function<void()> handler;
    {
        const std::lock_guard<std::mutex> lock(lossMutex);
        handler = std::exchange(lossHandler, nullptr);
        if (!handler) return;
        lossRunning = true;
    }
    handler();
    lossDone.release();
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    QCoreApplication* app = QCoreApplication::instance();
    if (type == QtWarningMsg && app && announcesLoss(message)) {
        if (QThread::currentThread() == app->thread()) {
            runHandler();
        } else {
            bool waiting;
            {
                const std::lock_guard<std::mutex> lock(lossMutex);
                waiting = lossHandler || lossRunning;
            }
            // The process ends once this returns: the main thread saves
            // meanwhile. A main thread stuck on the lost display never gets
            // to it, so the wait is bounded; the save is all-or-nothing, and
            // an end in its middle leaves the file as it was.
            if (waiting) {
                QMetaObject::invokeMethod(
                    app, [] { runHandler(); }, Qt::QueuedConnection);
                if (lossDone.tryAcquire(1, 10000)) lossDone.release();
            }
        }
    }
    if (previousHandler) previousHandler(type, context, message);
}

} // namespace

DisplayLossWatch::DisplayLossWatch(std::function<void()> handler) {
    {
        const std::lock_guard<std::mutex> lock(lossMutex);
        lossHandler = std::move(handler);
        lossRunning = false;
    }
    previousHandler = qInstallMessageHandler(onMessage);
}

DisplayLossWatch::~DisplayLossWatch() {
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
    const std::lock_guard<std::mutex> lock(lossMutex);
    lossHandler = nullptr;
}
