/*
 * Slides a window into one screen area. The union of the areas is tested first, so a window
 * spanning two adjoining screens stays put; otherwise overlap picks the area, then distance, and
 * each axis is clamped separately.
 */
#include "Unit1/ScreenPlacement.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <algorithm>
#include <limits>

namespace {

qint64 overlap(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

// The distance between the rectangles' nearest points, squared.
qint64 gap(const QRect& a, const QRect& b) {
    // QRect's right() is left() + width() - 1, so rectangles that touch are 1 apart, not 0.
    const qint64 dx = std::max({0, b.left() - a.right(), a.left() - b.right()});
    const qint64 dy = std::max({0, b.top() - a.bottom(), a.top() - b.bottom()});
    return dx * dx + dy * dy;
}

// Start 1800, length 400 in an area from 0, 1920 long, gives 1520; length 2000 gives -80, which
// max raises to 0.
int clampInto(int start, int length, int areaStart, int areaLength) {
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

} // namespace

QPoint ReachablePosition(const QRect& window, const QList<QRect>& available) {
    QRegion desktop;
    for (const QRect& area : available)
        desktop += area;
    if (available.isEmpty() || (QRegion(window) - desktop).isEmpty()) return window.topLeft();
    const QRect* best = nullptr;
    // Below any real overlap, so the first area is taken even at overlap 0 and best is not null
    // after the loop.
    qint64 bestOverlap = -1;
    qint64 bestGap = std::numeric_limits<qint64>::max();
    for (const QRect& area : available) {
        const qint64 o = overlap(window, area);
        const qint64 g = gap(window, area);
        if (o > bestOverlap || (o == 0 && bestOverlap == 0 && g < bestGap)) {
            best = &area;
            bestOverlap = o;
            bestGap = g;
        }
    }
    return {clampInto(window.left(), window.width(), best->left(), best->width()),
            clampInto(window.top(), window.height(), best->top(), best->height())};
}

QList<QRect> AvailableAreas() {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}
