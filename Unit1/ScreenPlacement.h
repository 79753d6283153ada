#pragma once
// Where a window goes so that all of it can be reached on the screens there
// are now.
#include <QList>
#include <QPoint>
#include <QRect>

// The top-left corner for `window` (frame included): unchanged when the whole
// of it lies on the available areas; otherwise moved into the area it covers
// most, or the nearest one, by the least distance. A window larger than the
// area keeps its top-left corner, and so its title bar, inside.
QPoint ReachablePosition(const QRect& window, const QList<QRect>& available);

// The available areas of the current screens.
QList<QRect> AvailableAreas();
