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
#include <memory>

class BrowserSession : public ProgramSession {
public:
    BrowserSession();
    ~BrowserSession();

    // The set-up is there (X server, window manager, pages, server); what
    // went wrong otherwise.
    bool ready() const { return ok() && !origin_.isEmpty(); }
    const char* setUpProblem() const { return setUpProblem_.constData(); }

    // Writes a page of our own beside the others.
    void addPage(const QString& file, const QByteArray& html);
    // The manifest in the browser's profile names the host for `origin`.
    void allowHostFor(const QString& origin);
    static const char* const ExtensionOrigin;

    // Where the pages are served: http://127.0.0.1:<port>.
    QString origin() const { return origin_; }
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
    std::unique_ptr<QTemporaryDir> web_;
    std::unique_ptr<QProcess> server_;
    QString origin_; // http://127.0.0.1:<port>
    QProcess* browser_ = nullptr;
    QString browserWindow_;
    int loads_ = 0;
    QByteArray setUpProblem_;
};
