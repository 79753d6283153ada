// Where a window goes so that the whole of it is on the screens there are.
#include "Unit1/ScreenPlacement.h"

#include <QtTest>

// Feeds window and screen rectangles to ReachablePosition and compares the top left corner it
// returns. A window that is already wholly visible must stay put, and any other is shifted onto
// one of the screens.
class ScreenPlacementTest : public QObject {
    Q_OBJECT
private slots:
    void placement_data() {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QPoint>("expected");
        const QList<QRect> one{{0, 0, 1280, 800}};
        // Two side by side, the right one lower and smaller (a panel on top).
        const QList<QRect> two{{0, 0, 1280, 800}, {1280, 100, 1024, 668}};
        QTest::newRow("inside") << QRect(198, 109, 393, 338) << one << QPoint(198, 109);
        QTest::newRow("touching the corner")
            << QRect(887, 462, 393, 338) << one << QPoint(887, 462);
        // The screen ends at x = 1280, so x becomes 1280 - 393 = 887, while y already fits and
        // stays.
        QTest::newRow("a monitor gone") << QRect(1700, 109, 393, 338) << one << QPoint(887, 109);
        QTest::newRow("above and left") << QRect(-500, -300, 393, 338) << one << QPoint(0, 0);
        QTest::newRow("across the bottom") << QRect(198, 700, 393, 338) << one << QPoint(198, 462);
        // A height of 900 cannot fit into 800, so the top edge wins: y is 0 and the bottom hangs
        // over.
        QTest::newRow("taller than the screen")
            << QRect(100, 50, 393, 900) << one << QPoint(100, 0);
        QTest::newRow("on the second screen")
            << QRect(1500, 200, 393, 338) << two << QPoint(1500, 200);
        QTest::newRow("whole across both")
            << QRect(1200, 200, 393, 338) << two << QPoint(1200, 200);
        // The window covers 80 x 200 pixels of the first screen and 313 x 168 of the second. The
        // larger share decides, giving x = 1280 and y = 768 - 338 = 430.
        QTest::newRow("partly off, mostly on the second")
            << QRect(1200, 600, 393, 338) << two << QPoint(1280, 430);
        QTest::newRow("above the second's panel")
            << QRect(1500, 0, 393, 338) << two << QPoint(1500, 100);
        QTest::newRow("far below the second")
            << QRect(1600, 2000, 393, 338) << two << QPoint(1600, 430);
        // With nothing to fit into, the position comes back unchanged.
        QTest::newRow("no screens")
            << QRect(1700, 109, 393, 338) << QList<QRect>() << QPoint(1700, 109);
    }
    void placement() {
        QFETCH(QRect, window);
        QFETCH(QList<QRect>, screens);
        QFETCH(QPoint, expected);
        QCOMPARE(ReachablePosition(window, screens), expected);
    }
};

QTEST_APPLESS_MAIN(ScreenPlacementTest)
#include "test_screenplacement.moc"
