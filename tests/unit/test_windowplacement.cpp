// What the main window's place decides: the place chosen is kept while
// another screen layout puts the window elsewhere, and comes back with its
// screen; a move of the user's is the new place.
#include "Unit1/EntryData.h"
#include "Unit1/WindowPlacement.h"

#include <QtTest>

namespace {
// A laptop's screen and, to its right, a larger monitor; the window with
// its frame.
const QList<QRect> laptop{{0, 0, 1280, 800}};
const QList<QRect> both{{0, 0, 1280, 800}, {1280, 0, 1920, 1080}};
const QSize frame(393, 360);

// One step: the screens change (the window goes where `window` says), or
// the window is moved to `window` (by the user or by the step before).
struct Step {
    QList<QRect> screens; // empty: a move
    QPoint window;
    QPoint stored; // the place the next save writes
    bool changed;  // whether the step is a change of the data
};
} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class WindowPlacementTest : public QObject {
    Q_OBJECT
private slots:
    void steps_data() {
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QList<Step>>("steps");
        QTest::newRow("monitor unplugged and back")
            << QPoint(1500, 200)
            << QList<Step>{{both, {1500, 200}, {1500, 200}, false},
                           {laptop, {887, 200}, {1500, 200}, false},
                           {{}, {887, 200}, {1500, 200}, false},
                           {both, {1500, 200}, {1500, 200}, false},
                           {{}, {1500, 200}, {1500, 200}, false}};
        QTest::newRow("moved by the user while the monitor is away")
            << QPoint(1500, 200)
            << QList<Step>{{laptop, {887, 200}, {1500, 200}, false},
                           {{}, {887, 200}, {1500, 200}, false},
                           {{}, {600, 100}, {600, 100}, true},
                           {both, {600, 100}, {600, 100}, false}};
        QTest::newRow("moved back onto the corrected place by the user")
            << QPoint(1500, 200)
            << QList<Step>{{laptop, {887, 200}, {1500, 200}, false},
                           {{}, {887, 200}, {1500, 200}, false},
                           {{}, {500, 200}, {500, 200}, true},
                           {{}, {887, 200}, {887, 200}, true}};
        QTest::newRow("below the bottom edge")
            << QPoint(100, 700)
            << QList<Step>{{laptop, {100, 440}, {100, 700}, false},
                           {{}, {100, 440}, {100, 700}, false},
                           {{}, {120, 440}, {120, 440}, true}};
        QTest::newRow("on the screen: every move is the user's")
            << QPoint(198, 109)
            << QList<Step>{{laptop, {198, 109}, {198, 109}, false},
                           {{}, {300, 300}, {300, 300}, true},
                           {{}, {300, 300}, {300, 300}, false},
                           {both, {300, 300}, {300, 300}, false}};
    }
    void steps() {
        QFETCH(QPoint, start);
        QFETCH(QList<Step>, steps);
        EntryData data;
        data.WindowPosition().SetLeft(start.x());
        data.WindowPosition().SetTop(start.y());
        WindowPlacement placement(data);
        for (qsizetype n = 0; n < steps.size(); ++n) {
            const Step& step = steps[n];
            const auto before = data.Generation();
            if (step.screens.isEmpty())
                placement.MovedTo(step.window);
            else
                QCOMPARE(placement.Reach(frame, step.screens), step.window);
            const QPoint stored(data.WindowPosition().Left(), data.WindowPosition().Top());
            if (stored != step.stored || (data.Generation() != before) != step.changed)
                QFAIL(qPrintable(QStringLiteral("step %1: stored (%2, %3), changed %4")
                                     .arg(n)
                                     .arg(stored.x())
                                     .arg(stored.y())
                                     .arg(data.Generation() != before)));
        }
    }
};

QTEST_APPLESS_MAIN(WindowPlacementTest)
#include "test_windowplacement.moc"
