#pragma once
// What the browser-fill tests and benchmark start from: a program session
// (ProgramSession, as the session's user, with a window manager), the pages
// of tests/e2e/forms served from this machine, and Debian's chromium with
// the extension loaded and our native-messaging host in its profile. The
// pages mirror every control's value and the fill's note into their title.
#include "support/ProgramSession.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// What a browser fill needs, whatever the display: the pages served, the
// extension, and a chromium profile whose manifest names our host, copied
// beside the program in `programDir` as installed. With `forSessionUser`
// it is all the session user's (see ProgramSession::Options).
class FillPages {
public:
    FillPages(const QString& programDir, bool forSessionUser);
    ~FillPages();
    FillPages(const FillPages&) = delete;
    FillPages& operator=(const FillPages&) = delete;

    // Empty when all is there; else what is not.
    QByteArray problem() const { return problem_; }
    void addPage(const QString& file, const QByteArray& html);
    void allowHostFor(const QString& origin);
    // Where the pages are served: http://127.0.0.1:<port>.
    QString origin() const { return origin_; }
    QString profile() const { return web_.filePath(QStringLiteral("profile")); }
    QString extension() const { return web_.filePath(QStringLiteral("extension")); }
    // The addresses asked of the server so far (path and query, decoded).
    QStringList served();
    // chromium's command line up to the page: this profile, the extension
    // loaded, nothing of its own on the network.
    QStringList chromium() const;
    // A page's title as fields: each control's value, then the note ("-"
    // for none); empty for a page that is not ours.
    static QStringList fields(const QString& title);
    // Presses the extension's shortcut (`press`; false when it could not)
    // until `page` (as fields) has the fill's note or has changed, at most
    // `attempts` times; the page then.
    static QStringList pressUntilFilled(const std::function<bool()>& press,
                                        const std::function<QStringList()>& page, int attempts);

private:
    QTemporaryDir web_;
    QString host_;
    bool forSessionUser_;
    std::unique_ptr<QProcess> server_;
    QString origin_;
    QByteArray problem_;
    QByteArray serverLog_;
};

// web-ext (which runs Firefox with the extension as a temporary add-on) at
// the version the test's lockfile pins, installed by npm once per build
// folder: its program, or empty with `problem` said.
QString pinnedWebExt(QByteArray* problem);

class BrowserSession : public ProgramSession {
public:
    BrowserSession();
    ~BrowserSession();

    // The set-up is there (X server, window manager, pages, server); what
    // went wrong otherwise.
    bool ready() const { return ok() && pages_ && pages_->problem().isEmpty(); }
    const char* setUpProblem() const { return setUpProblem_.constData(); }

    // Writes a page of our own beside the others.
    void addPage(const QString& file, const QByteArray& html);
    // The manifest in the browser's profile names the host for `origin`.
    void allowHostFor(const QString& origin);
    static const char* const ExtensionOrigin;

    // Where the pages are served: http://127.0.0.1:<port>.
    QString origin() const { return pages_->origin(); }
    // Starts chromium on `file`; false when no window showed it (a window
    // titled by `title`, a pattern; by default one of the form pages).
    bool startBrowser(const QString& file, const QString& title = QString());
    // Kills the browser and waits for its end and its hosts' ends.
    void endBrowser();
    // The browser's window whose title is `title` exactly, if it shows.
    QString browserTitled(const QString& title) const;
    // Goes to `address` in the browser and waits until its window is titled
    // `title` and active.
    bool goTo(const QString& address, const QString& title);
    QString browserWindow() const { return browserWindow_; }
    // The page's title as fields: each control's value, then the note ("-"
    // for none); empty while the page is not ours.
    QStringList page() const;
    // Opens `file` anew in the browser and waits until it shows.
    bool open(const QString& file);
    // The extension's shortcut, then the page once the note is there.
    QStringList fill();

private:
    std::unique_ptr<FillPages> pages_;
    QProcess* browser_ = nullptr;
    QString browserWindow_;
    int loads_ = 0;
    QByteArray setUpProblem_;
};
