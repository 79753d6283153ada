// The whole form in one action in Debian's firefox-esr: the extension
// loaded as a temporary add-on by web-ext (the way a user of Debian's
// browser, which wants signed add-ons for good, loads it too), the real
// program running beside our native-messaging host, and the host's manifest
// where Firefox reads it, written by the program itself at start. The page
// mirrors every control's value and the note the fill leaves into its title.
#include "support/BrowserSession.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Written by hand, as the program would never write it: a blank after "=".
QByteArray onePerson(const QByteArray& options) {
    return "[Name]\r\nJPName.Count= 1\r\nJPName.0=" + sjis("山田 太郎") +
           "\r\nKNName.Count=1\r\nKNName.0=" + sjis("ヤマダ タロウ") +
           "\r\nHRName.Count=1\r\nHRName.0=" + sjis("やまだ たろう") +
           "\r\n[Address]\r\nPost.Count=1\r\nPost.0=105-0011\r\nAddress.Count=1\r\nAddress.0=" +
           sjis("東京都港区芝公園4-2-8 東京タワー") +
           "\r\n[Phone]\r\nPhone.Count=1\r\nPhone.0=03-1234-5678\r\n" +
           "[Sex]\r\nSex.Count=1\r\nSex.0=" + sjis("男性") +
           "\r\n[Years]\r\nYears.Count=1\r\nYears.0=1985/1/2\r\n" +
           "[Job]\r\nJobName.Count=1\r\nJobName.0=" + sjis("会社員") +
           "\r\n[E-mail]\r\nE-mail.Count=1\r\nE-mail.0=taro@example.jp\r\n" + options;
}

void giveTree(const QString& root) {
    giveToSessionUser(root);
    for (QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        giveToSessionUser(it.next());
}

QString buildFolder() {
    return QFileInfo(QStringLiteral(PIRUM_BINARY)).absolutePath();
}

} // namespace

class FirefoxFillE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<ProgramSession> x;
    std::unique_ptr<QTemporaryDir> web; // the form and the extension
    std::unique_ptr<QProcess> server;
    QString origin; // http://127.0.0.1:<port>
    QString webExt; // the pinned web-ext: the build folder's, then the test's copy
    QProcess* browser = nullptr;
    QString browserWindow;

    // web-ext at the version the lockfile pins, once per build folder.
    void installWebExt() {
        QByteArray problem;
        webExt = pinnedWebExt(&problem);
        QVERIFY2(!webExt.isEmpty(), problem.constData());
    }

    void startServer() {
        server = std::make_unique<QProcess>();
        server->setProcessChannelMode(QProcess::MergedChannels);
        server->start(QStringLiteral("python3"),
                      {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                       web->filePath("forms")});
        QVERIFY2(XSession::waitFor(
                     [&] {
                         server->waitForReadyRead(100);
                         const QString said = QString::fromUtf8(server->peek(4096));
                         static const QRegularExpression port(QStringLiteral("port (\\d+)"));
                         const auto m = port.match(said);
                         if (m.hasMatch())
                             origin = QStringLiteral("http://127.0.0.1:") + m.captured(1);
                         return !origin.isEmpty();
                     },
                     20000),
                 "the page server did not start");
    }

    QString manifestPath() const {
        return x->env().value(QStringLiteral("HOME")) +
               QStringLiteral("/.mozilla/native-messaging-hosts/io.github.pirum.fill.json");
    }

    void startPirum(const QByteArray& options) {
        QVERIFY2(x->startPirumWith(onePerson(options)), x->problem());
    }

    // The title's fields: each control's value, then the note ("-" for none).
    QStringList page() const {
        QString t = x->run("xdotool", {"getwindowname", browserWindow}).trimmed();
        t.remove(QRegularExpression(QStringLiteral(" [—-] Mozilla Firefox$")));
        const QStringList f = t.split('|');
        return f.value(0).startsWith(u"form") ? f.mid(1) : QStringList();
    }

    // Firefox with the extension as a temporary add-on and the form open.
    void startBrowser() {
        // web-ext says on its standard output when the add-on is in.
        browser = x->startAsUser("sh", {"-c", "exec \"$0\" \"$@\" 1>&2", webExt, "run",
                                        "--firefox=/usr/bin/firefox-esr",
                                        "--source-dir=" + web->filePath("extension"), "--start-url",
                                        origin + "/split.html", "--no-reload", "--no-input",
                                        // An idle event page is put to sleep after two
                                        // seconds, not thirty: one the port to our host
                                        // does not keep awake shows at once.
                                        "--pref=extensions.background.idle.timeout=2000",
                                        "--arg=--width=900", "--arg=--height=700"});
        QVERIFY2(XSession::waitFor(
                     [&] {
                         const QStringList found =
                             x->run("xdotool", {"search", "--onlyvisible", "--name", "^form\\|"})
                                 .split('\n', Qt::SkipEmptyParts);
                         if (!found.isEmpty()) browserWindow = found.last();
                         return !browserWindow.isEmpty() &&
                                x->errorOutput(browser).contains("as a temporary add-on");
                     },
                     90000),
                 "the browser did not show the form with the add-on: " + x->errorOutput(browser));
    }

    // The shortcut, with the form's window active, then the page once the
    // note is there.
    QStringList fill() {
        x->run("xdotool", {"windowactivate", "--sync", browserWindow}, 5000);
        XSession::waitFor(
            [&] { return x->run("xdotool", {"getactivewindow"}).trimmed() == browserWindow; },
            10000);
        // A shortcut pressed before the add-on is running goes nowhere:
        // pressed again while the page is still as it was.
        return FillPages::pressUntilFilled(
            [&] {
                x->key(browserWindow, "alt+shift+u");
                return true;
            },
            [&] { return page(); }, 4);
    }

    // The form fresh, its fields empty again (a reload would keep what
    // they hold).
    void reload() {
        x->run("xdotool", {"windowactivate", "--sync", browserWindow}, 5000);
        x->key(browserWindow, "ctrl+l");
        x->paste(browserWindow, origin + "/split.html?again");
        x->key(browserWindow, "Return");
        QVERIFY2(XSession::waitFor(
                     [&] {
                         const QStringList p = page();
                         return !p.isEmpty() && p.last() == u"-";
                     },
                     60000),
                 qPrintable("the browser's window is titled " +
                            x->run("xdotool", {"getwindowname", browserWindow})));
    }

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable("firefox-esr").isEmpty())
            QSKIP("firefox-esr is not installed");
        if (QStandardPaths::findExecutable("npm").isEmpty())
            QSKIP("npm is not installed: web-ext cannot be had");
        installWebExt();
        ProgramSession::Options o;
        o.windowManager = true;
        o.sessionUser = true;
        x = std::make_unique<ProgramSession>(o);
        QVERIFY2(x->ok(), x->problem());
        web = std::make_unique<QTemporaryDir>();
        QVERIFY(web->isValid());
        // The host beside the program, as installed.
        QVERIFY(QFile::copy(buildFolder() + "/pirum-browser-host",
                            x->program().file("pirum-browser-host")));
        giveToSessionUser(x->program().file("pirum-browser-host"));
        QDir().mkpath(web->filePath("forms"));
        QDir().mkpath(web->filePath("extension"));
        for (const char* f : {"split.html", "mirror.js"})
            QVERIFY(QFile::copy(PIRUM_SOURCE_DIR "/tests/e2e/forms/" + QLatin1String(f),
                                web->filePath("forms/" + QLatin1String(f))));
        for (const QString& f : QDir(PIRUM_SOURCE_DIR "/browser").entryList(QDir::Files))
            QVERIFY(QFile::copy(PIRUM_SOURCE_DIR "/browser/" + f, web->filePath("extension/" + f)));
        // A copy the session's user can reach, wherever the build folder is
        // (a clone under a folder only its owner may enter).
        const ToolResult copied =
            runTool(QStringLiteral("cp"),
                    {"-a", QFileInfo(webExt).dir().filePath(".."), web->filePath("node_modules")});
        QVERIFY2(copied.code == 0, qPrintable(copied.output));
        webExt = web->filePath("node_modules/.bin/web-ext");
        giveTree(web->path());
        startServer();
        // The home has no ~/.mozilla yet: the program finds firefox-esr on
        // the PATH and writes the manifest there, naming the host beside it.
        QVERIFY(!QFileInfo::exists(manifestPath()));
        startPirum({});
        QVERIFY2(XSession::waitFor([&] { return QFileInfo::exists(manifestPath()); }, 10000),
                 "the program wrote no host manifest for Firefox");
        const QJsonObject m = QJsonDocument::fromJson(readFile(manifestPath())).object();
        QCOMPARE(m["path"].toString(), x->program().file("pirum-browser-host"));
        startBrowser();
    }
    void cleanupTestCase() {
        if (browser) browser->kill();
        if (x) x->endPirum();
        if (server) server->kill();
    }

    void fillsTheForm() {
        const QStringList p = fill();
        QCOMPARE(p.join('|'), QStringList({"山田",
                                           "太郎",
                                           "ヤマダ",
                                           "タロウ",
                                           "105",
                                           "0011",
                                           "13",
                                           "港区",
                                           "芝公園4-2-8 東京タワー",
                                           "03",
                                           "1234",
                                           "5678",
                                           "taro@example.jp",
                                           "taro@example.jp",
                                           "1",
                                           "",
                                           "1985",
                                           "1",
                                           "2",
                                           "2",
                                           "",
                                           "",
                                           "19項目を入力しました"})
                                  .join('|'));
    }

    // このページに入力(&W) in Pirum's menu fills the page in front, long after
    // the add-on last did anything: the port to our host keeps its event
    // page awake. While the port has not come yet the item is disabled and
    // W does nothing: tried again.
    void fillsThePageFromTheMenu() {
        reload();
        QTest::qWait(6000); // three times the idle time that puts the event page to sleep
        QStringList p;
        for (int attempt = 0; attempt < 10 && (p.isEmpty() || p.last() == u"-"); ++attempt) {
            const QStringList before = x->programWindows();
            x->clickLabel(x->window, 0, 3);
            if (x->waitForMenu(before).isEmpty()) continue;
            x->key(QString(), "w");
            if (!XSession::waitFor(
                    [&] {
                        p = page();
                        return !p.isEmpty() && p.last() != u"-";
                    },
                    3000)) {
                x->key(QString(), "Escape");
                x->waitForMenuClosed();
            }
        }
        QCOMPARE(p.join('|'), QString::fromUtf8("山田|太郎|ヤマダ|タロウ|105|0011|13|港区|"
                                                "芝公園4-2-8 東京タワー|03|1234|5678|"
                                                "taro@example.jp|taro@example.jp|1||1985|1|2|2|||"
                                                "19項目を入力しました"));
    }

    // With ブラウザーから入力 turned off, the page says so and keeps every
    // field as it was.
    void turnedOff() {
        x->endPirum();
        startPirum("[Options]\r\nBrowserFill=0\r\n");
        reload();
        const QStringList p = fill();
        QVERIFY2(!p.isEmpty() && p.last() == QString::fromUtf8(
                                                 "Pirum の「ブラウザーから入力」が切られています"),
                 qPrintable(p.join('|')));
        QCOMPARE(p.mid(0, 22).join(QString()), QString());
    }
};

QTEST_GUILESS_MAIN(FirefoxFillE2E)
#include "test_firefoxfill_e2e.moc"
