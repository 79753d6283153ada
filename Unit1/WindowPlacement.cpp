#include "Unit1/WindowPlacement.h"

#include "Platform/System/DesktopSession.h"
#include "Unit1/EntryData.h"
#include "Unit1/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

void WindowPlacement::Attach(QWidget& window) {
    window_ = &window;
    data_.WindowPosition().SetLeft(window.pos().x());
    data_.WindowPosition().SetTop(window.pos().y());
}

void WindowPlacement::MoveToStored() {
    window_->move(data_.WindowPosition().Left(), data_.WindowPosition().Top());
}

QPoint WindowPlacement::Reach(QSize frame, const QList<QRect>& areas) {
    const QPoint stored(data_.WindowPosition().Left(), data_.WindowPosition().Top());
    const QPoint target = ReachablePosition(QRect(stored, frame), areas);
    if (target != stored)
        correctedTo_ = target;
    else
        correctedTo_.reset();
    return target;
}

void WindowPlacement::MovedTo(QPoint at) {
    if (correctedTo_ && at == *correctedTo_) return;
    correctedTo_.reset();
    data_.MoveTo(at.x(), at.y());
}

void WindowPlacement::Moved() {
    // Only a real place: not while hidden or minimised, and not where the
    // position is a placeholder.
    if (!window_ || !window_->isVisible() || window_->isMinimized() ||
        !DesktopSession::KnowsWindowPosition())
        return;
    // The window manager's frame is known once the window is shown: then
    // the whole of it, title bar included, must be on the screen.
    if (!frameChecked_ && window_->frameGeometry().size() != window_->size()) {
        frameChecked_ = true;
        QTimer::singleShot(0, this, [this] { keepReachable(); });
    }
    MovedTo(window_->pos());
}

void WindowPlacement::keepReachable() {
    if (!DesktopSession::KnowsWindowPosition()) return;
    const QPoint target = Reach(window_->frameGeometry().size(), AvailableAreas());
    if (window_->pos() != target) window_->move(target);
}

void WindowPlacement::KeepOnScreens() {
    keepReachable();
    // Queued: a screen that goes is still listed while its signal runs.
    auto again = [this] { QTimer::singleShot(0, this, [this] { keepReachable(); }); };
    auto watch = [this, again](QScreen* screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, again);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [watch, again](QScreen* screen) {
        watch(screen);
        again();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, again);
}

void WindowPlacement::KeepWidths(int slim) {
    fullWidth_ = window_->width();
    slimWidth_ = slim;
}
