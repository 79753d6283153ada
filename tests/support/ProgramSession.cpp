/*
 * Prepares the files, the user and the environment for a run of the copied program, and ends the
 * processes below the test afterwards. The constructor notes a failed set-up in problem_ and, for
 * a session user, changes env_, which later starts use unless given an environment of their own.
 * So startSessionBus() has to come before the programs that need the bus.
 */
#include "support/ProgramSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtTest>

ProgramSession::ProgramSession(const Options& options)
    : XSession(XSession::Options{.windowManager = options.windowManager, .tray = options.tray}),
      program_(options.binary.isEmpty() ? QStringLiteral(PIRUM_BINARY) : options.binary),
      sessionUser_(options.sessionUser) {
    if (!XSession::ok())
        problem_ = "no X server";
    else if (!program_.ok())
        problem_ = "the program was not copied";
    if (!options.settings.isEmpty()) writeFile(settingsPath(), options.settings);
    if (sessionUser_) {
        env_.insert(QStringLiteral("HOME"), userHome_.path());
        env_.insert(QStringLiteral("XDG_CONFIG_HOME"),
                    userHome_.filePath(QStringLiteral(".config")));
        const QString runtime = env_.value(QStringLiteral("XDG_RUNTIME_DIR"));
        // giveToSessionUser() changes one path and nothing below it, so the folder and the program
        // in it are handed over one by one.
        for (const QString& path : {userHome_.path(), runtime, program_.dir(), program_.exe()})
            giveToSessionUser(path);
        if (!options.settings.isEmpty()) giveToSessionUser(settingsPath());
    }
    // Daemons that leave their parent are ended with the rest.
    adoptOrphans();
}

ProgramSession::~ProgramSession() {
    // What the screen showed goes with a failed test: a box the test did
    // not expect, a window somewhere else.
    if (QTest::currentTestFailed() && XSession::ok()) {
        // Asked while the program still runs; after endPrograms() there would be no windows to
        // list.
        QStringList shown;
        for (const QString& w : programWindows())
            shown << w + QStringLiteral(" \"") +
                         run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), w})
                             .trimmed() +
                         QStringLiteral("\" ") + windowType(w);
        const QString shot = QDir::temp().filePath(
            QStringLiteral("pirum-e2e-failed-%1.png").arg(QCoreApplication::applicationPid()));
        // Where keys went: the window manager's active window and the focus.
        qInfo().noquote()
            << "active:" << activeWindow() << "focus:"
            << run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed();
        qInfo().noquote() << "the program's windows:" << shown.join(QStringLiteral(", "))
                          << "; the screen:" << (screenshot(shot) ? shot : QStringLiteral("none"));
    }
    // Done in the body, because userHome_ is removed with the members after it, and the processes
    // using it must be gone by then.
    endPrograms();
    endDescendants(); // the daemons, then the X server
}

bool ProgramSession::startPirum(const QProcessEnvironment& env) {
    if (!ok()) return false;
    pirum = sessionUser_ ? startAsUser(program_.exe(), {}, env) : startProgram(program_, env);
    window = waitForWindow(QStringLiteral("Pirum"));
    // Whether the program ended or still runs tells a crash at the start from a window that is
    // late or titled otherwise.
    if (window.isEmpty())
        problem_ = "the window did not appear; the program " +
                   QByteArray(pirum->state() == QProcess::NotRunning ? "ended" : "runs") +
                   " and wrote: " + errorOutput(pirum).right(2000);
    return !window.isEmpty();
}

bool ProgramSession::startPirumWith(const QByteArray& settings, const QProcessEnvironment& env) {
    writeFile(settingsPath(), settings);
    giveToSessionUser(settingsPath());
    return startPirum(env);
}

void ProgramSession::endPirum() {
    if (!pirum) return;
    // kill() sends SIGKILL, so the program gets no chance to save on its way out. The pointer is
    // cleared below, and a second call does nothing.
    pirum->kill();
    pirum->waitForFinished(5000);
    pirum = nullptr;
}

QProcess* ProgramSession::startAsUser(const QString& program, const QStringList& args,
                                      const QProcessEnvironment& env) {
    // As root the list is setpriv, its options, then the program, so first() is setpriv and mid(1)
    // carries the program along; otherwise first() is the program itself.
    const QStringList line =
        sessionUser_ ? asSessionUser(program, args) : QStringList{program} + args;
    return start(line.first(), line.mid(1), QDir::tempPath(), env);
}

ToolResult ProgramSession::runAsUser(const QString& program, const QStringList& args,
                                     const QProcessEnvironment& env) const {
    QProcess p;
    // An environment passed in replaces the session's whole. Nothing is merged, so a caller who
    // wants the session's HOME or bus must have them in it.
    p.setProcessEnvironment(env.isEmpty() ? env_ : env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList line =
        sessionUser_ ? asSessionUser(program, args) : QStringList{program} + args;
    p.start(line.first(), line.mid(1));
    ToolResult r;
    if (!p.waitForFinished(15000)) p.kill();
    r.output = QString::fromUtf8(p.readAll()).trimmed();
    if (p.exitStatus() == QProcess::NormalExit) r.code = p.exitCode();
    return r;
}

bool ProgramSession::startSessionBus() {
    const QString bus = QDir(env_.value(QStringLiteral("XDG_RUNTIME_DIR"))).filePath("bus");
    startAsUser(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"),
                 QStringLiteral("--address=unix:path=") + bus});
    // Programs started before this line do not learn the address. The socket file's appearance
    // below is taken as the sign that the bus is up.
    env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + bus);
    return waitFor([&] { return QFileInfo::exists(bus); });
}

bool ProgramSession::startFcitx(const QProcessEnvironment& env) {
    // Read from env_ even when `env` is given: an `env` with another XDG_CONFIG_HOME would leave
    // this profile unread.
    const QString configHome = env_.value(QStringLiteral("XDG_CONFIG_HOME"));
    const QString config = configHome + QStringLiteral("/fcitx5");
    QDir().mkpath(config);
    writeFile(config + QStringLiteral("/profile"),
              "[Groups/0]\nName=Default\nDefault Layout=jp\nDefaultIM=mozc\n\n"
              "[Groups/0/Items/0]\nName=keyboard-jp\nLayout=\n\n"
              "[Groups/0/Items/1]\nName=mozc\nLayout=\n\n[GroupOrder]\n0=Default\n");
    // mkpath() may have made both folders as root, and fcitx5 writes there too, so each level
    // changes hands.
    if (sessionUser_)
        for (const QString& path : {configHome, config, config + QStringLiteral("/profile")})
            giveToSessionUser(path);
    startAsUser(QStringLiteral("fcitx5"), {}, env);
    return waitFor([&] { return fcitxRemote({}, env) != QLatin1String("(failed)"); }, 20000);
}

QString ProgramSession::fcitxRemote(const QStringList& args, const QProcessEnvironment& env) const {
    const ToolResult r = runAsUser(QStringLiteral("fcitx5-remote"), args, env);
    return r.code == 0 ? r.output : QStringLiteral("(failed)");
}
