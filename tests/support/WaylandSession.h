#pragma once
// A Wayland session for end-to-end tests: GNOME's compositor, headless, in a
// session bus of its own, with the X display it gives XWayland, and the
// compositor's own keyboard and pointer (its remote-desktop session) for
// what a user does there.
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

class QDBusConnection;
class QDBusInterface;

class WaylandSession {
public:
    WaylandSession();
    ~WaylandSession();

    // The compositor's socket name, in the session's XDG_RUNTIME_DIR.
    static const char* const Display;

    // The compositor, XWayland and the bus are there.
    bool ok() const;
    // What the compositor said so far.
    QString log() const { return QString::fromUtf8(log_); }
    // A desktop's environment there: WAYLAND_DISPLAY, DISPLAY (XWayland),
    // the session bus, HOME and XDG_RUNTIME_DIR of its own.
    QProcessEnvironment env() const { return env_; }

    // Runs a tool to its end in the session; gives its standard output.
    QString run(const QString& program, const QStringList& args) const;
    // The viewable X window on XWayland whose title matches `pattern`,
    // once there is one; empty when none came.
    QString waitForXWindow(const QString& pattern, int timeoutMs = 20000) const;
    // Starts a program there (ended with the session). Its standard error
    // goes with the test's, or is kept for the test to read.
    QProcess* start(const QString& program, const QProcessEnvironment& env, bool keepErrors = false,
                    const QStringList& args = {});

    // The compositor dies (SIGKILL), as in a crash: its clients lose their
    // connection. False when it could not be found.
    bool killCompositor();

    // Presses keys (X keysyms, held in turn, let go in reverse) as the user
    // at the compositor's own keyboard, so that the compositor's shortcuts
    // and native windows get them.
    bool pressKeys(const QList<quint32>& keysyms);
    // Moves the compositor's pointer to a point of the screen (from its
    // corner: the session moves it only relatively), then clicks there once
    // `ready` holds.
    bool clickAt(const QPoint& at, const std::function<bool()>& ready = {});

private:
    // The compositor's remote-input session, made on first use.
    bool remote();

    QTemporaryDir runtime_, home_;
    QProcess session_;
    QByteArray log_;
    QString display_, xauthority_, busAddress_;
    QProcessEnvironment env_;
    std::vector<std::unique_ptr<QProcess>> children_;
    std::unique_ptr<QDBusConnection> bus_;
    std::unique_ptr<QDBusInterface> remote_;
};
