#include "support/BrowserSession.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

const char* const BrowserSession::ExtensionOrigin =
    "chrome-extension://omgdnbekpoafgmihcfocnkcadnknhcgn/";

namespace {

ProgramSession::Options options() {
    ProgramSession::Options o;
    o.windowManager = true;
    o.sessionUser = true;
    return o;
}

void giveTree(const QString& root) {
    giveToSessionUser(root);
    for (QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        giveToSessionUser(it.next());
}

bool copyFiles(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QString& f : QDir(from).entryList(QDir::Files))
        if (!QFile::copy(from + '/' + f, to + '/' + f)) return false;
    return true;
}

} // namespace

BrowserSession::BrowserSession()
    : ProgramSession(options()), web_(std::make_unique<QTemporaryDir>()) {
    if (!ok() || !web_->isValid()) {
        setUpProblem_ = problem();
        return;
    }
    // The host beside the program, as installed.
    const QString host =
        QFileInfo(QStringLiteral(PIRUM_BINARY)).dir().filePath("pirum-browser-host");
    if (!QFile::copy(host, program().file("pirum-browser-host")) ||
        !copyFiles(PIRUM_SOURCE_DIR "/tests/e2e/forms", web_->filePath("forms")) ||
        !copyFiles(PIRUM_SOURCE_DIR "/browser", web_->filePath("extension"))) {
        setUpProblem_ = "the host, the pages or the extension could not be copied";
        return;
    }
    giveToSessionUser(program().file("pirum-browser-host"));
    QDir().mkpath(web_->filePath("profile/NativeMessagingHosts"));
    allowHostFor(ExtensionOrigin);
    giveTree(web_->path());

    server_ = std::make_unique<QProcess>();
    server_->setProcessChannelMode(QProcess::MergedChannels);
    server_->start(QStringLiteral("python3"),
                   {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                    web_->filePath("forms")});
    waitFor(
        [&] {
            server_->waitForReadyRead(100);
            static const QRegularExpression port(QStringLiteral("port (\\d+)"));
            const auto m = port.match(QString::fromUtf8(server_->peek(4096)));
            if (m.hasMatch()) origin_ = QStringLiteral("http://127.0.0.1:") + m.captured(1);
            return !origin_.isEmpty();
        },
        20000);
    if (origin_.isEmpty()) setUpProblem_ = "the page server did not start";
}

BrowserSession::~BrowserSession() {
    // Gone before its profile is: a browser still writing there keeps the
    // folder from going.
    if (browser_) {
        browser_->kill();
        browser_->waitForFinished(10000);
    }
    endPrograms();
    if (server_) {
        server_->kill();
        server_->waitForFinished(5000);
    }
}

void BrowserSession::addPage(const QString& file, const QByteArray& html) {
    writeFile(web_->filePath("forms/" + file), html);
    giveToSessionUser(web_->filePath("forms/" + file));
}

void BrowserSession::allowHostFor(const QString& origin) {
    const QString manifest =
        web_->filePath("profile/NativeMessagingHosts/io.github.pirum.fill.json");
    writeFile(manifest, QStringLiteral(R"({"name": "io.github.pirum.fill", "description": "test",
 "path": "%1", "type": "stdio", "allowed_origins": ["%2"]})")
                            .arg(program().file(QStringLiteral("pirum-browser-host")), origin)
                            .toUtf8());
    giveToSessionUser(manifest);
}

bool BrowserSession::startBrowser(const QString& file, const QString& title) {
    browser_ = startAsUser(
        "chromium",
        {"--no-sandbox", "--no-first-run", "--no-default-browser-check", "--disable-gpu",
         "--password-store=basic", "--disable-background-networking", "--disable-component-update",
         "--disable-sync", "--user-data-dir=" + web_->filePath("profile"),
         "--load-extension=" + web_->filePath("extension"), "--window-position=0,0",
         "--window-size=900,700", origin_ + '/' + file});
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

QString BrowserSession::browserTitled(const QString& title) const {
    const QStringList found =
        run("xdotool", {"search", "--onlyvisible", "--name",
                        '^' + QRegularExpression::escape(title) + " - Chromium$"})
            .split('\n', Qt::SkipEmptyParts);
    return found.isEmpty() ? QString() : found.last();
}

bool BrowserSession::goTo(const QString& address, const QString& title) {
    run("xdotool", {"windowactivate", "--sync", browserWindow_}, 5000);
    key(browserWindow_, "ctrl+l");
    paste(browserWindow_, address);
    key(browserWindow_, "Return");
    const bool shown = waitFor(
        [&] {
            return browserTitled(title) == browserWindow_ &&
                   run("xdotool", {"getactivewindow"}).trimmed() == browserWindow_;
        },
        60000);
    // The page is there; the address bar lets go of the keys.
    key(browserWindow_, "Escape");
    return shown;
}

QStringList BrowserSession::page() const {
    QString t = run("xdotool", {"getwindowname", browserWindow_}).trimmed();
    t.remove(QRegularExpression(QStringLiteral(" - Chromium$")));
    const QStringList f = t.split('|');
    return f.value(0).startsWith(u"form") ? f.mid(1) : QStringList();
}

bool BrowserSession::open(const QString& file) {
    run("xdotool", {"windowactivate", "--sync", browserWindow_}, 5000);
    key(browserWindow_, "ctrl+l");
    const QString query = "?" + QString::number(++loads_);
    paste(browserWindow_, origin_ + '/' + file + query);
    key(browserWindow_, "Return");
    // This load's page (its title names the query), not the one before.
    const bool shown = waitFor(
        [&] {
            const QString title = run("xdotool", {"getwindowname", browserWindow_});
            const QStringList p = page();
            return title.startsWith("form" + query + '|') && !p.isEmpty() && p.last() == u"-" &&
                   run("xdotool", {"getactivewindow"}).trimmed() == browserWindow_;
        },
        60000);
    // The page is there; the address bar lets go of the keys.
    key(browserWindow_, "Escape");
    return shown;
}

QStringList BrowserSession::fill() {
    // A shortcut pressed before the browser has started the extension's
    // worker (a loaded machine, the first page) goes nowhere: pressed again
    // while the page is still as it was.
    const QStringList before = page();
    QStringList p;
    for (int attempt = 0; attempt < 4; ++attempt) {
        key(browserWindow_, "alt+shift+u");
        const bool noted = waitFor(
            [&] {
                p = page();
                return !p.isEmpty() && p.last() != u"-";
            },
            15000);
        if (noted || (!p.isEmpty() && p != before)) break;
    }
    return p;
}
