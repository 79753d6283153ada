// The native-messaging host's side of the browsers: who may call it, the
// messages' framing, and the manifests it leaves in a user's browser folders.
#include "Platform/System/BrowserHost.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <unistd.h>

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
