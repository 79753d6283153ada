#pragma once
// What most end-to-end tests start from: a private X server with the window
// manager and tray host the test asks for, HOME and XDG_RUNTIME_DIR of its
// own (XSession), the real program copied into a folder of its own with the
// settings file the test gives, and the program's main window once started.
// Every process below the test ends with it, daemons that left their parent
// included: one session at a time.
#include "support/TestSupport.h"
#include "support/XSession.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class ProgramSession : public XSession {
public:
    struct Options {
        bool windowManager = false;
        bool tray = false;
        QByteArray settings = {}; // Pirum.ini beside the program; none when empty
        // The program and what the test starts for it (a bus, an input
        // method, a browser) run as an unprivileged user when the tests run
        // as root (an input method's converter refuses root), with a HOME
        // of its own; XDG_RUNTIME_DIR and the program's folder are then
        // that user's.
        bool sessionUser = false;
        QString binary = {}; // the program to copy; the build's own when empty
    };
    explicit ProgramSession(const Options& options);
    ProgramSession() : ProgramSession(Options{}) {}
    ~ProgramSession();
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    // The X server, the window manager and the program's copy are there.
    bool ok() const { return XSession::ok() && program_.ok(); }
    // What went wrong last: in the set-up, or a start that showed no window.
    const char* problem() const { return problem_.constData(); }

    const ProgramCopy& program() const { return program_; }
    QString settingsPath() const { return program_.file(QStringLiteral("Pirum.ini")); }
    QByteArray settings() const { return readFile(settingsPath()); }

    // Starts the program (in the session's environment, or `env`) and waits
    // for its main window; false, with the problem said, when none came.
    bool startPirum(const QProcessEnvironment& env = {});
    QProcess* pirum = nullptr; // the copy started last
    QString window;            // its main window
    // The same with `settings` as its settings file, the session user's.
    bool startPirumWith(const QByteArray& settings, const QProcessEnvironment& env = {});
    // Kills the copy started last and waits for its end.
    void endPirum();

    // Starts or runs a program as the session's user (see Options).
    QProcess* startAsUser(const QString& program, const QStringList& args,
                          const QProcessEnvironment& env = {});
    ToolResult runAsUser(const QString& program, const QStringList& args,
                         const QProcessEnvironment& env = {}) const;
    // A private session bus of the session's user, in its environment from
    // now on; false when it did not come.
    bool startSessionBus();
    // fcitx5 with mozc as the only input method (in `env`, else the
    // session's), once it answers; fcitxRemote() gives what fcitx5-remote
    // says, or "(failed)".
    bool startFcitx(const QProcessEnvironment& env = {});
    QString fcitxRemote(const QStringList& args, const QProcessEnvironment& env = {}) const;

private:
    QTemporaryDir userHome_; // the X tools, run as root, keep theirs apart
    ProgramCopy program_;
    bool sessionUser_;
    QByteArray problem_;
};
