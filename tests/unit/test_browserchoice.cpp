// Which connected browser Pirum's このページに入力 asks: the one that filled
// last while it is still connected, else the one that connected last.
#include "Unit1/BrowserFill.h"

#include <QtTest>

// Replays short scripts of browser events against a fresh BrowserChoice and compares the browser
// it ends up choosing. Each data row pairs a comma-separated script with the expected id, and the
// test slot feeds the events in order, so their sequence decides the result.
class BrowserChoiceTest : public QObject {
    Q_OBJECT
private slots:
    void chosen_data() {
        QTest::addColumn<QString>("events"); // c: connected, g: gone, f: filled
        QTest::addColumn<QString>("chosen"); // empty: none
        QTest::newRow("none") << ""
                              << "";
        QTest::newRow("one") << "c a"
                             << "a";
        QTest::newRow("the last connected") << "c a,c b"
                                            << "b";
        QTest::newRow("connected again") << "c a,c b,c a"
                                         << "a";
        QTest::newRow("filled last") << "c a,c b,f a"
                                     << "a";
        QTest::newRow("filled since") << "c a,c b,f a,f b"
                                      << "b";
        QTest::newRow("filler gone") << "c a,c b,f a,g a"
                                     << "b";
        // The return of a also makes it the newest connection, so this row holds whether or not
        // its earlier fill is remembered.
        QTest::newRow("filler back") << "c a,c b,f a,g a,c a"
                                     << "a";
        QTest::newRow("last connected gone") << "c a,c b,g b"
                                             << "a";
        QTest::newRow("all gone") << "c a,c b,g a,g b"
                                  << "";
        // A fill from a browser that never connected must not win over b, which is connected.
        QTest::newRow("filled without a port") << "f a,c b"
                                               << "b";
        QTest::newRow("newcomer after a fill") << "c a,f a,c b"
                                               << "a";
    }
    void chosen() {
        QFETCH(QString, events);
        QFETCH(QString, chosen);
        BrowserChoice choice;
        // Skipping empty parts makes the empty script run no events; otherwise its one empty part
        // would reach the else branch as a fill.
        for (const QString& e : events.split(',', Qt::SkipEmptyParts)) {
            // Drops the event letter and the blank: "c a" gives "a".
            const QByteArray id = e.mid(2).toLatin1();
            if (e.startsWith('c'))
                choice.Connected(id);
            else if (e.startsWith('g'))
                choice.Gone(id);
            else
                choice.Filled(id);
        }
        // No choice turns into an empty string, which matches the rows that expect none.
        QCOMPARE(QString::fromLatin1(choice.Chosen().value_or(QByteArray())), chosen);
    }
};

QTEST_GUILESS_MAIN(BrowserChoiceTest)
#include "test_browserchoice.moc"
