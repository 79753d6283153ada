// The whole form in one action in a native Wayland browser window: GNOME's
// compositor, headless, with chromium or firefox-esr as its own Wayland
// client (no X window of it on XWayland), our extension and host, the real
// program started as a Wayland desktop starts it (on XWayland), and the
// extension's shortcut pressed at the compositor's own keyboard. No
// clipboard and no X keys are involved. The page mirrors its fields into
// its title, which chromium's DevTools endpoint gives, and which the page
// sends to the server for Firefox.
#include "support/BrowserSession.h"
#include "support/WaylandSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Written by hand, as the program would never write it: blanks after "="
// and the second person, the one shown, before [Users]. The first differs
// in every row the form asks for, so a fill for the wrong one shows. The
// window stands at the left, clear of the page's right half.
QByteArray twoPeople() {
    return "[Form]\r\nPosition.X=40\r\nPosition.Y= 60\r\n[Name]\r\nJPName.Count=1\r\nJPName.0=" +
           sjis("山田 太郎") + "\r\nKNName.Count=1\r\nKNName.0=" + sjis("ヤマダ タロウ") +
           "\r\n[Address]\r\nPost.Count=1\r\nPost.0=105-0011\r\nAddress.Count=1\r\nAddress.0=" +
           sjis("東京都港区芝公園4-2-8") +
           "\r\n[Phone]\r\nPhone.Count=1\r\nPhone.0=03-1234-5678\r\n" +
           "[E-mail]\r\nE-mail.Count=1\r\nE-mail.0=taro@example.jp\r\n" +
           "[User2]\r\nJPName.Count= 1\r\nJPName.0=" + sjis("佐藤 花子") +
           "\r\nKNName.Count=1\r\nKNName.0=" + sjis("サトウ ハナコ") +
           "\r\nHRName.Count=0\r\nPost.Count=1\r\nPost.0=" + sjis("２３１－００２３") +
           "\r\nAddress.Count=1\r\nAddress.0=" + sjis("神奈川県横浜市中区山下町279 山下ハイツ101") +
           "\r\nPhone.Count=1\r\nPhone.0=045-201-3333\r\nSex.Count=1\r\nSex.0=" + sjis("女性") +
           "\r\nYears.Count=1\r\nYears.0=1992/3/4\r\nJobName.Count=1\r\nJobName.0=" +
           sjis("自営業") + "\r\nE-mail.Count= 1\r\nE-mail.0=hanako@example.com\r\n" +
           "Local.Count=0\r\nJobAdd.Count=0\r\nURL.Count=0\r\nEtc.Count=0\r\n" +
           "[Users]\r\nCount=2\r\nCurrent=2\r\nName1=" + sjis("太郎") +
           "\r\nName2=" + sjis("花子") + "\r\n";
}

constexpr quint32 AltL = 0xffe9, ShiftL = 0xffe1, KeyU = 0x0075;

// The split form filled for the second person: each control's value, then
// the note; the boxes as a reader of the address and the phone number
// splits them.
QString SplitFilled() {
    return QString::fromUtf8("佐藤|花子|サトウ|ハナコ|231|0023|14|横浜市中区|"
                             "山下町279 山下ハイツ101|045|201|3333|hanako@example.com|"
                             "hanako@example.com||2|1992|3|4|3|||19項目を入力しました");
}

} // namespace

class WaylandBrowserE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<WaylandSession> session;
    std::unique_ptr<ProgramCopy> program;
    std::unique_ptr<FillPages> pages;
    QProcess* browser = nullptr;
    QString pirum; // the program's window on XWayland

    // What the browser's DevTools endpoint says at `path` ("/json/list"):
    // its port is in the profile once it listens.
    QByteArray devTools(const QString& path) const {
        const QString port = QString::fromLatin1(
            readFile(pages->profile() + "/DevToolsActivePort").split('\n').value(0));
        if (port.isEmpty()) return {};
        return session
            ->run("python3",
                  {"-c",
                   "import sys, urllib.request\n"
                   "opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))\n"
                   "sys.stdout.buffer.write(opener.open(sys.argv[1], timeout=10).read())",
                   "http://127.0.0.1:" + port + path})
            .toUtf8();
    }
    // The titles of the browser's pages (its tabs).
    QStringList pageTitles() const {
        QStringList titles;
        for (const QJsonValue& page : QJsonDocument::fromJson(devTools("/json/list")).array())
            if (page["type"].toString() == u"page") titles << page["title"].toString();
        return titles;
    }
    // Our form's fields as its title has them; empty while it is not there.
    QStringList form() const {
        for (const QString& title : pageTitles())
            if (title.startsWith(u"form")) return FillPages::fields(title);
        return {};
    }
    // The fields as the page last reported its title to the server.
    QStringList reported() const {
        const QStringList asked = pages->served().filter(QRegularExpression("^/title\\?"));
        return asked.isEmpty() ? QStringList() : FillPages::fields(asked.last().mid(7));
    }

    // The compositor, and the program on XWayland as a Wayland desktop
    // starts it, with the fill's pages and our host beside it.
    void startProgram() {
        session = std::make_unique<WaylandSession>();
        QVERIFY2(session->ok(), qPrintable(session->log()));
        program = std::make_unique<ProgramCopy>(PIRUM_BINARY);
        QVERIFY(program->ok());
        writeFile(program->file("Pirum.ini"), twoPeople());
        pages = std::make_unique<FillPages>(program->dir(), false);
        QVERIFY2(pages->problem().isEmpty(), pages->problem().constData());
        session->start(program->exe(), session->env());
        pirum = session->waitForXWindow("^Pirum$");
        QVERIFY2(!pirum.isEmpty(), "the program's window did not show on XWayland");
    }

    // The user clicks into the browser's window, beside the program's,
    // and presses the shortcut at the compositor's keyboard; the page
    // (`page`) then. A click before the window is there, or keys before
    // the browser has started the extension's worker, go nowhere: done
    // again while the page is as it was.
    QStringList pressShortcut(const std::function<QStringList()>& page) {
        const QPoint blank(1150, 450); // the page, right of the form
        const QString frame = session->run("xwininfo", {"-frame", "-id", pirum});
        auto field = [&](const char* name) {
            return frame.section(QLatin1String(name), 1).section('\n', 0, 0).trimmed().toInt();
        };
        if (QRect(field("Absolute upper-left X:"), field("Absolute upper-left Y:"), field("Width:"),
                  field("Height:"))
                .contains(blank)) {
            qWarning().noquote() << "the program's window is over the page:" << frame;
            return {};
        }
        bool pressed = true;
        const QStringList filled = FillPages::pressUntilFilled(
            [&] {
                pressed = session->clickAt(blank);
                // The keyboard has left XWayland, where only the program is.
                XSession::waitFor([&] {
                    return session->run("xprop", {"-root", "_NET_ACTIVE_WINDOW"}).contains("# 0x0");
                });
                return pressed = pressed && session->pressKeys({AltL, ShiftL, KeyU});
            },
            page, 5);
        if (!pressed) qWarning() << "the compositor took neither the click nor the keys";
        if (filled.value(0).isEmpty())
            qWarning().noquote() << "nothing filled; the browser said:"
                                 << QString::fromUtf8(browser->readAllStandardError().right(3000));
        return filled;
    }

private slots:
    void initTestCase() {
        for (const char* tool : {"mutter", "chromium"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(tool)));
        adoptOrphans();
    }
    void cleanup() {
        session.reset(); // the compositor, XWayland, the bus, the program and the browser
        endDescendants();
        pages.reset();
        program.reset();
    }

    void chromiumShortcutFillsTheFormForThePersonShown() {
        startProgram();
        if (QTest::currentTestFailed()) return;
        const QStringList line = pages->chromium();
        browser = session->start(
            line.first(), session->env(), true,
            line.mid(1) + QStringList{"--ozone-platform=wayland", "--remote-debugging-port=0",
                                      "--start-maximized", pages->origin() + "/split.html"});
        QVERIFY2(XSession::waitFor([&] { return !form().isEmpty(); }, 60000),
                 qPrintable("the form did not load; the pages: " + pageTitles().join(", ")));
        QCOMPARE(form().join(QString()), QStringLiteral("-")); // empty, no note yet

        // A native client: XWayland, where the program's window is, has
        // none of the browser's.
        QCOMPARE(session->run("xdotool", {"search", "--name", "^form"}).trimmed(), QString());
        QCOMPARE(session->run("xdotool", {"search", "--class", "chromium"}).trimmed(), QString());
        QVERIFY(!session->run("xdotool", {"search", "--name", "^Pirum$"}).trimmed().isEmpty());

        QCOMPARE(pressShortcut([&] { return form(); }).join('|'), SplitFilled());
    }

    // Firefox's own Wayland window, the extension loaded by web-ext as a
    // temporary add-on, the host's manifest the one the program writes at
    // start. Firefox has no endpoint for its pages' titles: the page sends
    // its title to the server whenever it changes.
    void firefoxShortcutFillsTheFormForThePersonShown() {
        if (QStandardPaths::findExecutable("firefox-esr").isEmpty())
            QSKIP("firefox-esr is not installed");
        if (QStandardPaths::findExecutable("npm").isEmpty())
            QSKIP("npm is not installed: web-ext cannot be had");
        QByteArray problem;
        const QString webExt = pinnedWebExt(&problem);
        QVERIFY2(!webExt.isEmpty(), problem.constData());
        startProgram();
        if (QTest::currentTestFailed()) return;
        QByteArray page = readFile(PIRUM_SOURCE_DIR "/tests/e2e/forms/split.html");
        page.replace("</body>", R"(<script>
const report = () => fetch("/title?" + encodeURIComponent(document.title)).catch(() => {});
new MutationObserver(report).observe(document.querySelector("title"),
  { childList: true, characterData: true, subtree: true });
report();
</script>
</body>)");
        pages->addPage("reported.html", page);
        QProcessEnvironment env = session->env();
        env.insert("MOZ_ENABLE_WAYLAND", "1");
        // web-ext says on its standard output when the add-on is in.
        browser =
            session->start("sh", env, true,
                           {"-c", "exec \"$0\" \"$@\" 1>&2", webExt, "run",
                            "--firefox=/usr/bin/firefox-esr", "--source-dir=" + pages->extension(),
                            "--start-url", pages->origin() + "/reported.html", "--no-reload",
                            "--no-input", "--arg=--width=1280", "--arg=--height=800"});
        QByteArray said;
        QVERIFY2(XSession::waitFor(
                     [&] {
                         said += browser->readAllStandardError();
                         return said.contains("as a temporary add-on") && !reported().isEmpty();
                     },
                     90000),
                 said.right(3000).constData());
        QCOMPARE(reported().join(QString()), QStringLiteral("-"));
        QCOMPARE(session->run("xdotool", {"search", "--class", "firefox"}).trimmed(), QString());
        QCOMPARE(pressShortcut([&] { return reported(); }).join('|'), SplitFilled());
    }
};

QTEST_GUILESS_MAIN(WaylandBrowserE2E)
#include "test_waylandbrowser_e2e.moc"
