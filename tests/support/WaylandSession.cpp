/*
 * Runs a headless mutter under dbus-run-session as one child process and lets a test act in it.
 * The constructor blocks until the X display, its authority file and the bus address are known or
 * a time limit passes, then fills env_, which run() hands to its tools. Input takes another way:
 * pressKeys() and clickAt() send D-Bus calls over a connection made from busAddress_. A failed
 * start throws nothing and shows in ok(), so a test asks that first.
 */
#include "support/WaylandSession.h"

#include "support/TestSupport.h"
#include "support/XSession.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <csignal>

const char* const WaylandSession::Display = "pirum-e2e";

WaylandSession::WaylandSession() {
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These names would lead a child to the desktop the tests were started from, so they go before
    // the session's own values are set.
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM",
          "QT_IM_MODULE", "XMODIFIERS", "XDG_ACTIVATION_TOKEN"})
        env.remove(QString::fromLatin1(name));
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    env.insert("HOME", home_.path());
    env.insert("XDG_CONFIG_HOME", home_.filePath(".config"));
    env.insert("XDG_SESSION_TYPE", "wayland");
    session_.setProcessEnvironment(env);
    session_.setProcessChannelMode(QProcess::MergedChannels);
    const QString busFile = runtime_.filePath("bus-address");
    // The bus address is known only inside the new bus, so the shell writes it to a file. Because
    // of exec, mutter then takes over the shell's process and is a direct child of
    // dbus-run-session, which killCompositor() relies on.
    session_.start("dbus-run-session",
                   {"--", "sh", "-c",
                    QStringLiteral("echo \"$DBUS_SESSION_BUS_ADDRESS\" > '%1'; exec mutter "
                                   "--headless --wayland --wayland-display=%2 "
                                   "--virtual-monitor 1280x800")
                        .arg(busFile, QLatin1String(Display))});
    if (!session_.waitForStarted(10000)) return;
    // It says which display it gives XWayland, and keeps its key beside the socket.
    static const QRegularExpression announced("Using public X11 display (:\\d+)");
    XSession::waitFor(
        [&] {
            // Output is added up over the polls, since the announcement may arrive in pieces.
            log_ += session_.readAll();
            const auto m = announced.match(QString::fromUtf8(log_));
            if (m.hasMatch()) display_ = m.captured(1);
            const QStringList auth =
                QDir(runtime_.path())
                    .entryList({".mutter-Xwaylandauth.*"}, QDir::Files | QDir::Hidden);
            if (!auth.isEmpty()) xauthority_ = runtime_.filePath(auth.first());
            // The shell's redirection creates the file before echo fills it, so its size is tested
            // and not its existence.
            return !display_.isEmpty() && !xauthority_.isEmpty() && QFileInfo(busFile).size() > 0;
        },
        30000);
    // A wait that ran out is not reported here: what it did not find stays empty and makes ok()
    // false.
    busAddress_ = QString::fromUtf8(readFile(busFile)).trimmed();
    env.insert("WAYLAND_DISPLAY", QLatin1String(Display));
    env.insert("DISPLAY", display_);
    env.insert("XAUTHORITY", xauthority_);
    env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress_);
    // Set before the wait below, whose run() calls read env_.
    env_ = env;
    // Ready once its window manager has announced itself on XWayland.
    XSession::waitFor(
        [&] {
            return run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id #");
        },
        30000);
}

WaylandSession::~WaylandSession() {
    // This reaches the test's other child processes too, not this session's alone. It runs before
    // the members are destroyed, so the temporary folders are still there while the processes end.
    endDescendants();
}

bool WaylandSession::ok() const {
    return !display_.isEmpty() && !xauthority_.isEmpty() && !busAddress_.isEmpty();
}

// A tool still running after 15 seconds is killed and what it wrote is returned. An empty result
// can also mean that it never started.
QString WaylandSession::run(const QString& program, const QStringList& args) const {
    QProcess p;
    p.setProcessEnvironment(env_);
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(15000)) p.kill();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString WaylandSession::waitForXWindow(const QString& pattern, int timeoutMs) const {
    QString window;
    XSession::waitFor(
        [&] {
            // xdotool prints one window id per line, so a pattern that fits two windows gives both
            // ids in one string.
            window = run("xdotool", {"search", "--onlyvisible", "--name", pattern}).trimmed();
            return !window.isEmpty();
        },
        timeoutMs);
    return window;
}

QProcess* WaylandSession::start(const QString& program, const QProcessEnvironment& env,
                                bool keepErrors, const QStringList& args) {
    // The vector holds pointers, so the process returned keeps its address when more are added. It
    // belongs to the session: callers must not delete it.
    children_.push_back(std::make_unique<QProcess>());
    QProcess* p = children_.back().get();
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(QDir::tempPath());
    p->setProcessChannelMode(keepErrors ? QProcess::SeparateChannels
                                        : QProcess::ForwardedErrorChannel);
    if (keepErrors) p->setStandardOutputFile(QProcess::nullDevice());
    p->start(program, args);
    p->waitForStarted(10000);
    return p;
}

// Matches both name and parent, so another mutter on the machine is left alone. From "812 (mutter)
// S 790 ..." it takes the name between the parentheses; the text two places after the ")" splits
// into "S" and "790", the parent's pid.
bool WaylandSession::killCompositor() {
    const QString parent = QString::number(session_.processId());
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        const QByteArray stat = readFile("/proc/" + pid + "/stat");
        // pid (comm) state ppid ...
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0 || stat.mid(stat.indexOf('(') + 1, close - stat.indexOf('(') - 1) != "mutter")
            continue;
        if (stat.mid(close + 2).split(' ').value(1) != parent.toLatin1()) continue;
        return ::kill(pid.toInt(), SIGKILL) == 0;
    }
    return false;
}

// For Ctrl and C this sends Ctrl down, C down, C up, Ctrl up. The first call that fails ends the
// sequence with false.
bool WaylandSession::pressKeys(const QList<quint32>& keysyms) {
    if (!remote()) return false;
    for (quint32 key : keysyms)
        if (!QDBusReply<void>(remote_->call("NotifyKeyboardKeysym", key, true)).isValid())
            return false;
    for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it)
        if (!QDBusReply<void>(remote_->call("NotifyKeyboardKeysym", *it, false)).isValid())
            return false;
    return true;
}

bool WaylandSession::clickAt(const QPoint& at, const std::function<bool()>& ready) {
    if (!remote()) return false;
    auto call = [&](const char* method, const QVariant& a, const QVariant& b) {
        return QDBusReply<void>(remote_->call(method, a, b)).isValid();
    };
    // The first motion overshoots, so the pointer stops at the top left corner wherever it was:
    // from (640, 400) it goes to (0, 0), and a second motion of (100, 50) ends at that point. The
    // && chain keeps the order; `ready` is asked once, so any waiting is its own to do.
    return call("NotifyPointerMotionRelative", -10000.0, -10000.0) &&
           call("NotifyPointerMotionRelative", double(at.x()), double(at.y())) &&
           (!ready || ready()) && call("NotifyPointerButton", 272, true) &&
           call("NotifyPointerButton", 272, false);
}

bool WaylandSession::remote() {
    if (remote_) return true;
    // Named after the bus: a name of an earlier session would give its
    // connection, to a bus that has gone.
    bus_ =
        std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(busAddress_, busAddress_));
    QDBusInterface desktop("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                           "org.gnome.Mutter.RemoteDesktop", *bus_);
    const QDBusReply<QDBusObjectPath> path = desktop.call("CreateSession");
    if (!path.isValid()) return false;
    auto session =
        std::make_unique<QDBusInterface>("org.gnome.Mutter.RemoteDesktop", path.value().path(),
                                         "org.gnome.Mutter.RemoteDesktop.Session", *bus_);
    if (!QDBusReply<void>(session->call("Start")).isValid()) return false;
    // Stored only after Start has succeeded, so a failed attempt leaves remote_ empty and the next
    // call tries again.
    remote_ = std::move(session);
    return true;
}
