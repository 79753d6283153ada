// The native-messaging host's side of the browsers: who may call it, the
// messages' framing, the port it holds open to Pirum, and the manifests it
// leaves in a user's browser folders.
#include "Platform/System/BrowserHost.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// A listening socket at `path`, as Pirum's stands in for here.
int listenOn(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The next connection within ten seconds, or -1.
int acceptOn(int server) {
    pollfd p{server, POLLIN, 0};
    return ::poll(&p, 1, 10000) == 1 ? ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC) : -1;
}

// One line from `fd` (without its break) within ten seconds.
QByteArray lineFrom(int fd) {
    QByteArray line;
    char c;
    for (pollfd p{fd, POLLIN, 0}; ::poll(&p, 1, 10000) == 1 && ::recv(fd, &c, 1, 0) == 1;) {
        if (c == '\n') return line;
        line += c;
    }
    return line + "(cut)";
}

bool sendAll(int fd, const QByteArray& data) {
    return ::send(fd, data.constData(), size_t(data.size()), MSG_NOSIGNAL) == data.size();
}

} // namespace

using namespace BrowserHost;

class BrowserHostTest : public QObject {
    Q_OBJECT

private slots:
    // What each browser passes on the host's command line.
    void caller_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("our extension in chromium")
            << QStringList{"chrome-extension://omgdnbekpoafgmihcfocnkcadnknhcgn/"} << true;
        QTest::newRow("chromium, with a window")
            << QStringList{"chrome-extension://omgdnbekpoafgmihcfocnkcadnknhcgn/",
                           "--parent-window=0"}
            << true;
        QTest::newRow("another extension")
            << QStringList{"chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/"} << false;
        QTest::newRow("our id without its scheme")
            << QStringList{"omgdnbekpoafgmihcfocnkcadnknhcgn"} << false;
        QTest::newRow("our extension in firefox")
            << QStringList{"/usr/lib/mozilla/native-messaging-hosts/io.github.pirum.fill.json",
                           "browser-fill@pirum.github.io"}
            << true;
        QTest::newRow("another firefox add-on")
            << QStringList{"/x.json", "other@example.org"} << false;
        QTest::newRow("firefox's id first") << QStringList{"browser-fill@pirum.github.io"} << false;
        QTest::newRow("nothing") << QStringList{} << false;
    }
    void caller() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, allowed);
        QCOMPARE(CallerAllowed(arguments), allowed);
    }

    // Four bytes of length in this machine's order, then the JSON.
    void framing() {
        int fds[2];
        QVERIFY(::pipe(fds) == 0);
        const QByteArray json = R"({"request":"fill","text":"応募締切"})";
        QVERIFY(WriteMessage(fds[1], json));
        QVERIFY(WriteMessage(fds[1], QByteArray(100, 'x')));
        QCOMPARE(ReadMessage(fds[0], 1000), std::optional(json));
        QCOMPARE(ReadMessage(fds[0], 99), std::nullopt); // over the limit
        ::close(fds[1]);
        QCOMPARE(ReadMessage(fds[0], 1000), std::nullopt); // the end of the stream
        ::close(fds[0]);
    }

    // A browser's name fits a request line as it is: a UUID, say.
    void browserIds_data() {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("uuid") << QByteArray("0b1c4a2e-8f3d-4c5b-9a7e-1d2f3A4B5C6D") << true;
        QTest::newRow("one letter") << QByteArray("a") << true;
        QTest::newRow("64") << QByteArray(64, '7') << true;
        QTest::newRow("65") << QByteArray(65, '7') << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("blank") << QByteArray("a b") << false;
        QTest::newRow("line break") << QByteArray("a\nfill-page") << false;
        QTest::newRow("underscore") << QByteArray("a_b") << false;
        QTest::newRow("zero byte") << QByteArray("a\0b", 3) << false;
        QTest::newRow("full-width") << QString::fromUtf8("ａ").toUtf8() << false;
    }
    void browserIds() {
        QFETCH(QByteArray, id);
        QFETCH(bool, valid);
        QCOMPARE(IsBrowserId(id), valid);
    }

    // The port held open: Pirum is found once it listens, its lines go to
    // the browser one by one, an ended or garbled connection is made again,
    // what the browser says is dropped, and the port's end ends it all.
    void heldPort() {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath("s"));
        int port[2];
        QVERIFY(::pipe(port) == 0);
        std::mutex m;
        QList<QByteArray> lines;
        std::atomic<bool> returned = false;
        std::thread host([&] {
            HoldPort(port[0], path, "browser x\n", [&](const QByteArray& line) {
                const std::lock_guard lock(m);
                lines << line;
                return line != "stop";
            });
            returned = true;
        });
        // A check that fails returns early: the port ends, and the host with it.
        const auto ending = qScopeGuard([&] {
            if (!host.joinable()) return;
            if (port[1] >= 0) ::close(port[1]);
            host.join();
        });
        const auto got = [&] {
            const std::lock_guard lock(m);
            return lines;
        };
        // Pirum starts after the host, whose first try (at once) finds
        // nothing: a later try finds it.
        QTest::qWait(300);
        const int server = listenOn(path);
        QVERIFY(server >= 0);
        int pirum = acceptOn(server);
        QVERIFY(pirum >= 0);
        QCOMPARE(lineFrom(pirum), QByteArray("browser x"));
        QVERIFY(WriteMessage(port[1], R"({"request":"said"})")); // dropped
        QVERIFY(sendAll(pirum, "fill-page\nother\nfill"));
        QVERIFY(sendAll(pirum, "-page\n"));
        QTRY_COMPARE(got(), (QList<QByteArray>{"fill-page", "other", "fill-page"}));
        // Pirum ends, and starts again.
        ::close(pirum);
        pirum = acceptOn(server);
        QVERIFY(pirum >= 0);
        QCOMPARE(lineFrom(pirum), QByteArray("browser x"));
        // A line longer than any Pirum sends: the connection is made again.
        QVERIFY(sendAll(pirum, QByteArray(MaxHeldLine + 1, 'x')));
        const int again = acceptOn(server);
        QVERIFY(again >= 0);
        QCOMPARE(lineFrom(again), QByteArray("browser x"));
        ::close(pirum);
        // The browser closes the port.
        ::close(port[1]);
        port[1] = -1;
        for (QDeadlineTimer d(10000); !returned && !d.hasExpired();)
            QTest::qWait(20);
        const bool ended = returned;
        if (!ended) sendAll(again, "stop\n"); // not left running past the test
        host.join();
        QVERIFY2(ended, "the port's end did not end the host");
        QCOMPARE(got().size(), 3);
        ::close(again);
        ::close(server);
        ::close(port[0]);
    }

    // A browser's folder gets our manifest; a file of another program there
    // stays as it is, byte for byte and the same file.
    void userManifests() {
        QTemporaryDir home;
        const QString chromium = home.filePath(".config/chromium/NativeMessagingHosts");
        const QString firefox = home.filePath(".mozilla/native-messaging-hosts");
        QVERIFY(QDir().mkpath(home.filePath(".config/chromium")));
        QVERIFY(QDir().mkpath(firefox));
        const QByteArray foreign =
            "{ \"name\": \"io.github.pirum.fill\",\n  \"path\": \"/opt/other/helper\" }\n";
        writeFile(firefox + "/io.github.pirum.fill.json", foreign);
        const ino_t inode = lstatOf(firefox + "/io.github.pirum.fill.json").st_ino;

        const QByteArray host = "/usr/lib/pirum/pirum-browser-host";
        const QList<PathBytes> written = InstallUserManifests(QFile::encodeName(home.path()), host);
        QCOMPARE(written,
                 QList<PathBytes>{QFile::encodeName(chromium + "/io.github.pirum.fill.json")});
        const QJsonObject m =
            QJsonDocument::fromJson(readFile(chromium + "/io.github.pirum.fill.json")).object();
        QCOMPARE(m["name"].toString(), QStringLiteral("io.github.pirum.fill"));
        QCOMPARE(m["path"].toString(), QString::fromLatin1(host));
        QCOMPARE(m["type"].toString(), QStringLiteral("stdio"));
        QCOMPARE(m["allowed_origins"].toVariant().toStringList(),
                 QStringList{"chrome-extension://omgdnbekpoafgmihcfocnkcadnknhcgn/"});
        QCOMPARE(lstatOf(chromium + "/io.github.pirum.fill.json").st_mode & 0777, 0600u);
        QCOMPARE(readFile(firefox + "/io.github.pirum.fill.json"), foreign);
        QCOMPARE(lstatOf(firefox + "/io.github.pirum.fill.json").st_ino, inode);

        // Our own manifest of an older place is brought up to date.
        writeFile(firefox + "/io.github.pirum.fill.json",
                  R"({"name": "io.github.pirum.fill", "path": "/old/pirum-browser-host"})");
        InstallUserManifests(QFile::encodeName(home.path()), host);
        const QJsonObject f =
            QJsonDocument::fromJson(readFile(firefox + "/io.github.pirum.fill.json")).object();
        QCOMPARE(f["path"].toString(), QString::fromLatin1(host));
        QCOMPARE(f["allowed_extensions"].toVariant().toStringList(),
                 QStringList{"browser-fill@pirum.github.io"});
    }
};

QTEST_APPLESS_MAIN(BrowserHostTest)
#include "test_browserhost.moc"
