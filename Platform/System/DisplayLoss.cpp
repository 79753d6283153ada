#include "Platform/System/DisplayLoss.h"

#include <QCoreApplication>
#include <QThread>
#include <QtGlobal>

namespace {

std::function<void()> lossHandler;
QtMessageHandler previousHandler = nullptr;

// What the toolkit's platform plugins say right before they end the process
// because their connection is gone (Qt 6: xcb, then exit(1); wayland, then
// _exit(1)). The end-to-end test that kills the X server catches a change.
bool announcesLoss(const QString& message) {
    return message.startsWith(QLatin1String("The X11 connection broke")) ||
           message.startsWith(QLatin1String("The Wayland connection broke")) ||
           message.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && lossHandler && announcesLoss(message) &&
        QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread()) {
        const auto handler = std::move(lossHandler);
        lossHandler = nullptr; // once
        handler();
    }
    if (previousHandler) previousHandler(type, context, message);
}

} // namespace

DisplayLossWatch::DisplayLossWatch(std::function<void()> handler) {
    lossHandler = std::move(handler);
    previousHandler = qInstallMessageHandler(onMessage);
}

DisplayLossWatch::~DisplayLossWatch() {
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
    lossHandler = nullptr;
}
