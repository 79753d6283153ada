// Which connected browser Pirum's このページに入力 asks: the one that filled
// last while it is still connected, else the one that connected last; and
// the asking itself, to browsers' hosts on a real socket of this process.
#include "Unit1/BrowserFill.h"

#include "Platform/System/InstanceSocket.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <sys/socket.h>

namespace {

using InstanceSocket::Connection;

// What has come on `c` so far, without waiting.
QByteArray arrived(Connection& c) {
    QByteArray in;
    char buffer[256];
    ssize_t n;
    while ((n = ::recv(c.descriptor(), buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
        in.append(buffer, n);
    return in;
}

// The other side has closed `c`.
bool closed(Connection& c) {
    char byte;
    return ::recv(c.descriptor(), &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
}

} // namespace

class BrowserFillTest : public QObject {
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
        QTest::newRow("filler back") << "c a,c b,f a,g a,c a"
                                     << "a";
        QTest::newRow("last connected gone") << "c a,c b,g b"
                                             << "a";
        QTest::newRow("all gone") << "c a,c b,g a,g b"
                                  << "";
        QTest::newRow("filled without a port") << "f a,c b"
                                               << "b";
        QTest::newRow("newcomer after a fill") << "c a,f a,c b"
                                               << "a";
    }
    void chosen() {
        QFETCH(QString, events);
        QFETCH(QString, chosen);
        BrowserChoice choice;
        for (const QString& e : events.split(',', Qt::SkipEmptyParts)) {
            const QByteArray id = e.mid(2).toLatin1();
            if (e.startsWith('c'))
                choice.Connected(id);
            else if (e.startsWith('g'))
                choice.Gone(id);
            else
                choice.Filled(id);
        }
        QCOMPARE(QString::fromLatin1(choice.Chosen().value_or(QByteArray())), chosen);
    }

    // A fill that names its browser makes it the one asked; a browser whose
    // host has gone is asked no more; turned off, none is.
    void asksTheBrowserThatFilledLast() {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath("s"));
        QVERIFY(InstanceSocket::Listen(path));
        BrowserFill fill([] { return FormFields::Person{}; }, nullptr);
        fill.Serve();
        QVERIFY(!fill.CanFillPage());
        QVERIFY(!fill.FillPage());
        auto port = [&](const QByteArray& line) {
            auto c = std::make_unique<Connection>(path, InstanceSocket::Clock::now() +
                                                            std::chrono::seconds(5));
            if (!c->send(line)) c.reset();
            return c;
        };
        auto a = port("browser a-1\n");
        QTRY_VERIFY(fill.CanFillPage());
        auto b = port("browser b-2\n");
        // Names that are none: refused, closed at once.
        auto blank = port("browser a b\n"), none = port("browser\n");
        QVERIFY(blank && none);
        QTRY_VERIFY(closed(*blank) && closed(*none));
        // b came last: asked once its port is in.
        QTRY_VERIFY(fill.FillPage() && arrived(*b) == "fill-page\n");
        (void)arrived(*a); // asked while b's port was not in yet
        // a fills: a is asked from now on, b's later arrival notwithstanding.
        fill.Answer(R"({"fields":[],"browser":"a-1"})", QDate(2027, 1, 4));
        QVERIFY(fill.FillPage());
        QCOMPARE(arrived(*a), QByteArray("fill-page\n"));
        QCOMPARE(arrived(*b), QByteArray());
        // a's host ends: b, the one left, is asked.
        a.reset();
        QTRY_VERIFY(fill.FillPage() && arrived(*b) == "fill-page\n");
        fill.SetEnabled(false);
        QVERIFY(!fill.CanFillPage());
        QVERIFY(!fill.FillPage());
        QCOMPARE(arrived(*b), QByteArray());
    }
};

QTEST_GUILESS_MAIN(BrowserFillTest)
#include "test_browserfill.moc"
