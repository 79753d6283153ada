/*
 * Runs Chromium with the fill extension on form pages from a local web server, beside the program
 * itself. FillPages copies the native messaging host, pages and extension into place, writes the
 * host's manifest into the browser profile and starts the server. BrowserSession then steers the
 * browser window with xdotool and reads results from the window title, where a page lists its
 * fields between "|" signs. The order is construction, startBrowser(), which finds the window that
 * later keys go to, then open() or goTo(), then fill(). pinnedWebExt() stands apart and installs
 * the web-ext tool once per build folder.
 */
#include "support/BrowserSession.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QUrl>

// Goes into the manifest's allowed_origins, which Chromium compares with the id of the calling
// extension. With another id, or without the closing slash, the host would not be started.
const char* const BrowserSession::ExtensionOrigin =
    "chrome-extension://omgdnbekpoafgmihcfocnkcadnknhcgn/";

namespace {

ProgramSession::Options options() {
    ProgramSession::Options o;
    o.windowManager = true;
    o.sessionUser = true;
    return o;
}

// Hidden entries are included. "." and ".." are left out, since ".." would hand over folders
// outside the root.
void giveTree(const QString& root) {
    giveToSessionUser(root);
    for (QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        giveToSessionUser(it.next());
}

// Copies the files directly in the folder, not its subfolders. QFile::copy() does not overwrite,
// so a file already at the target ends the copying with false.
bool copyFiles(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QString& f : QDir(from).entryList(QDir::Files))
        if (!QFile::copy(from + '/' + f, to + '/' + f)) return false;
    return true;
}

} // namespace

FillPages::FillPages(const QString& programDir, bool forSessionUser)
    : host_(QDir(programDir).filePath("pirum-browser-host")), forSessionUser_(forSessionUser) {
    // The chain stops at the first step that fails. server_ then stays null, which the destructor
    // and served() allow for.
    if (!web_.isValid() ||
        !QFile::copy(QFileInfo(QStringLiteral(PIRUM_BINARY)).dir().filePath("pirum-browser-host"),
                     host_) ||
        !copyFiles(PIRUM_SOURCE_DIR "/tests/e2e/forms", web_.filePath("forms")) ||
        !copyFiles(PIRUM_SOURCE_DIR "/browser", web_.filePath("extension"))) {
        problem_ = "the host, the pages or the extension could not be copied";
        return;
    }
    QDir().mkpath(web_.filePath("profile/NativeMessagingHosts"));
    allowHostFor(BrowserSession::ExtensionOrigin);
    // Handed over after everything is written and before a browser starts, because Chromium runs
    // as the session user and has to write to its profile.
    if (forSessionUser_) {
        giveToSessionUser(host_);
        giveTree(web_.path());
    }

    server_ = std::make_unique<QProcess>();
    server_->setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system choose a free port, so sessions can run side by side. -u stops Python
    // from buffering the line that names it.
    server_->start(QStringLiteral("python3"), {"-u", "-m", "http.server", "0", "--bind",
                                               "127.0.0.1", "--directory", web_.filePath("forms")});
    XSession::waitFor(
        [&] {
            server_->waitForReadyRead(100);
            static const QRegularExpression port(QStringLiteral("port (\\d+)"));
            // peek() leaves the output in place for served() to read later. From "port 43210" the
            // number 43210 is taken for origin_.
            const auto m = port.match(QString::fromUtf8(server_->peek(4096)));
            if (m.hasMatch()) origin_ = QStringLiteral("http://127.0.0.1:") + m.captured(1);
            return !origin_.isEmpty();
        },
        20000);
    if (origin_.isEmpty()) problem_ = "the page server did not start";
}

// The server is ended here, before the members and with them the folder it serves are destroyed.
FillPages::~FillPages() {
    if (server_) {
        server_->kill();
        server_->waitForFinished(5000);
    }
}

void FillPages::addPage(const QString& file, const QByteArray& html) {
    writeFile(web_.filePath("forms/" + file), html);
    if (forSessionUser_) giveToSessionUser(web_.filePath("forms/" + file));
}

// Writes the whole manifest anew, so one origin is allowed at a time: a later call replaces
// ExtensionOrigin.
void FillPages::allowHostFor(const QString& origin) {
    const QString manifest =
        web_.filePath("profile/NativeMessagingHosts/io.github.pirum.fill.json");
    // Both values go in with a single arg() call, so a "%1" or "%2" inside the path would not be
    // replaced in turn.
    writeFile(manifest, QStringLiteral(R"({"name": "io.github.pirum.fill", "description": "test",
 "path": "%1", "type": "stdio", "allowed_origins": ["%2"]})")
                            .arg(host_, origin)
                            .toUtf8());
    if (forSessionUser_) giveToSessionUser(manifest);
}

// Returns the requests since the server started, not since the last call: readAll() empties the
// process buffer, so the text is gathered in serverLog_. A logged "GET /a%20b.html?1 HTTP/1.1"
// gives "/a b.html?1".
QStringList FillPages::served() {
    serverLog_ += server_ ? server_->readAll() : QByteArray();
    static const QRegularExpression request(QStringLiteral("\"GET (\\S+) HTTP/"));
    QStringList paths;
    for (auto it = request.globalMatch(QString::fromLatin1(serverLog_)); it.hasNext();)
        paths << QUrl::fromPercentEncoding(it.next().captured(1).toLatin1());
    return paths;
}

// The first entry is the program, the rest its arguments. Chromium looks for a user's host
// manifests below its user data folder, so profile() must be the folder allowHostFor() writes to.
QStringList FillPages::chromium() const {
    return {"chromium",
            "--no-sandbox",
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-gpu",
            "--password-store=basic",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--user-data-dir=" + profile(),
            "--load-extension=" + web_.filePath("extension")};
}

// "form?2|Taro|-" gives "Taro" and "-". A title that does not begin with "form" gives an empty
// list, which callers take as no form page.
QStringList FillPages::fields(const QString& title) {
    const QStringList f = title.split('|');
    return f.value(0).startsWith(u"form") ? f.mid(1) : QStringList();
}

// Returns the fields last seen, filled or not, so the caller has to check them. A press() that
// returns false ends the attempts.
QStringList FillPages::pressUntilFilled(const std::function<bool()>& press,
                                        const std::function<QStringList()>& page, int attempts) {
    // A shortcut pressed before the browser has started the extension's
    // worker (a loaded machine, the first page) goes nowhere: pressed again
    // while the page is still as it was.
    const QStringList before = page();
    QStringList p;
    for (int attempt = 0; attempt < attempts && press(); ++attempt) {
        const bool noted = XSession::waitFor(
            [&] {
                p = page();
                // A last field of "-" means the page has not noted a result yet.
                return !p.isEmpty() && p.last() != u"-";
            },
            15000);
        // A page that differs from before has received the shortcut even if its last field is
        // still "-". Pressing again would fill it twice.
        if (noted || (!p.isEmpty() && p != before)) break;
    }
    return p;
}

// Returns the path of the installed tool, or an empty string with the reason in *problem, which
// must not be null. The lock is released on every return.
QString pinnedWebExt(QByteArray* problem) {
    const QString folder = QFileInfo(QStringLiteral(PIRUM_BINARY)).absolutePath() + "/web-ext";
    const QString webExt = folder + "/node_modules/.bin/web-ext";
    const QString lock = PIRUM_SOURCE_DIR "/tests/e2e/web-ext/package-lock.json";
    QDir().mkpath(folder);
    // Two tests at once install it once.
    QLockFile installing(folder + ".lock");
    // 0 means that a lock is never taken over for its age. An install may take up to four minutes,
    // far longer than QLockFile's usual limit of 30 seconds.
    installing.setStaleLockTime(0);
    if (!installing.lock()) {
        *problem = "the lock on web-ext's folder could not be had";
        return {};
    }
    // An earlier install is used again only if its lock file equals the one in the source tree, so
    // changed versions lead to a new install.
    if (QFileInfo::exists(webExt) && readFile(folder + "/package-lock.json") == readFile(lock))
        return webExt;
    for (const char* f : {"package.json", "package-lock.json"}) {
        // QFile::copy() fails on an existing target, so the old copy goes first.
        QFile::remove(folder + '/' + QLatin1String(f));
        if (!QFile::copy(PIRUM_SOURCE_DIR "/tests/e2e/web-ext/" + QLatin1String(f),
                         folder + '/' + QLatin1String(f))) {
            *problem = "web-ext's package files could not be copied";
            return {};
        }
    }
    QProcess npm;
    npm.setWorkingDirectory(folder);
    npm.setProcessChannelMode(QProcess::MergedChannels);
    // npm ci installs exactly what the lock file lists and clears node_modules beforehand.
    npm.start(QStringLiteral("npm"), {"ci", "--no-audit", "--no-fund", "--loglevel=error"});
    if (!npm.waitForFinished(240000) || npm.exitCode() != 0 || !QFileInfo::exists(webExt)) {
        *problem = "npm ci did not install web-ext: " + npm.readAll();
        return {};
    }
    return webExt;
}

// If the base session failed, its problem is kept and pages_ stays null. The methods that use
// pages_ therefore need a session that was set up without a problem.
BrowserSession::BrowserSession() : ProgramSession(options()) {
    if (!ok()) {
        setUpProblem_ = problem();
        return;
    }
    pages_ = std::make_unique<FillPages>(program().dir(), true);
    setUpProblem_ = pages_->problem();
}

BrowserSession::~BrowserSession() {
    // Gone before its profile is: a browser still writing there keeps the
    // folder from going.
    if (browser_) {
        browser_->kill();
        browser_->waitForFinished(10000);
    }
    endPrograms();
}

void BrowserSession::addPage(const QString& file, const QByteArray& html) {
    pages_->addPage(file, html);
}

void BrowserSession::allowHostFor(const QString& origin) {
    pages_->allowHostFor(origin);
}

bool BrowserSession::startBrowser(const QString& file, const QString& title) {
    const QStringList line = pages_->chromium();
    browser_ = startAsUser(line.first(), line.mid(1) + QStringList{"--window-position=0,0",
                                                                   "--window-size=900,700",
                                                                   origin() + '/' + file});
    // Without a title, a form page loaded with no query is awaited, as "form|…". A given title is
    // escaped, so its characters are not read as a pattern, and must match in full.
    const QString pattern = title.isEmpty()
                                ? QStringLiteral("^form\\|")
                                : '^' + QRegularExpression::escape(title) + " - Chromium$";
    return waitFor(
        [&] {
            const QStringList found = run("xdotool", {"search", "--onlyvisible", "--name", pattern})
                                          .split('\n', Qt::SkipEmptyParts);
            if (!found.isEmpty()) browserWindow_ = found.last();
            return !browserWindow_.isEmpty();
        },
        60000);
}

void BrowserSession::endBrowser() {
    if (!browser_) return;
    browser_->kill();
    browser_->waitForFinished(10000);
    browser_ = nullptr;
    const QString host = program().file(QStringLiteral("pirum-browser-host"));
    // The host is a process of its own and can outlast the browser. Waiting until its path is in
    // no command line, for up to 20 seconds, keeps it from running into the next step.
    waitFor([&] { return run("pgrep", {"-f", host}).trimmed().isEmpty(); }, 20000);
}

QString BrowserSession::browserTitled(const QString& title) const {
    const QStringList found =
        run("xdotool", {"search", "--onlyvisible", "--name",
                        '^' + QRegularExpression::escape(title) + " - Chromium$"})
            .split('\n', Qt::SkipEmptyParts);
    return found.isEmpty() ? QString() : found.last();
}

bool BrowserSession::goTo(const QString& address, const QString& title) {
    // --sync returns once the window is active, and the limit of 5 seconds ends a wait that would
    // not. The keys that follow need the focus there.
    run("xdotool", {"windowactivate", "--sync", browserWindow_}, 5000);
    key(browserWindow_, "ctrl+l");
    paste(browserWindow_, address);
    key(browserWindow_, "Return");
    const bool shown = waitFor(
        [&] {
            // The title must be on this very window, and the window must be active, before the
            // Escape below is sent.
            return browserTitled(title) == browserWindow_ &&
                   run("xdotool", {"getactivewindow"}).trimmed() == browserWindow_;
        },
        60000);
    // The page is there; the address bar lets go of the keys.
    key(browserWindow_, "Escape");
    return shown;
}

// "form?2|Taro|- - Chromium" loses its ending and gives "Taro" and "-".
QStringList BrowserSession::page() const {
    QString t = run("xdotool", {"getwindowname", browserWindow_}).trimmed();
    t.remove(QRegularExpression(QStringLiteral(" - Chromium$")));
    return FillPages::fields(t);
}

bool BrowserSession::open(const QString& file) {
    run("xdotool", {"windowactivate", "--sync", browserWindow_}, 5000);
    key(browserWindow_, "ctrl+l");
    // A new number for each load gives each one its own title, even when the same file is opened
    // twice in a row.
    const QString query = "?" + QString::number(++loads_);
    paste(browserWindow_, origin() + '/' + file + query);
    key(browserWindow_, "Return");
    // This load's page (its title names the query), not the one before.
    const bool shown = waitFor(
        [&] {
            const QString title = run("xdotool", {"getwindowname", browserWindow_});
            const QStringList p = page();
            // Shown means this load's title, a last field still at "-", so fill() starts from an
            // unfilled page, and the window in front.
            return title.startsWith("form" + query + '|') && !p.isEmpty() && p.last() == u"-" &&
                   run("xdotool", {"getactivewindow"}).trimmed() == browserWindow_;
        },
        60000);
    // The page is there; the address bar lets go of the keys.
    key(browserWindow_, "Escape");
    return shown;
}

// Sends the shortcut up to 4 times with a wait of up to 15 seconds each, so an unfilled page comes
// back after about a minute.
QStringList BrowserSession::fill() {
    return FillPages::pressUntilFilled(
        [&] {
            key(browserWindow_, "alt+shift+u");
            return true;
        },
        [&] { return page(); }, 4);
}
