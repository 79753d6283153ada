#pragma once
// A private X server for end-to-end tests: Xvfb on a free display, optionally
// a window manager and a tray host, and the X tools that drive a user's
// clicks, keys and clipboard.
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

class XSession {
public:
    struct Options {
        bool windowManager = false;
        bool tray = false;
    };
    explicit XSession(Options options);
    XSession() : XSession(Options{}) {}
    ~XSession();

    bool ok() const { return !display_.isEmpty(); }
    QString display() const { return display_; }
    QProcessEnvironment env() const { return env_; }
    QString home() const { return home_.path(); }

    // Runs an X tool to its end; gives its standard output.
    QString run(const QString& program, const QStringList& args, int timeoutMs = 15000,
                int* exitCode = nullptr) const;
    // Starts a program in the session (killed with it).
    QProcess* start(const QString& program, const QStringList& args = {},
                    const QString& workDir = {}, const QProcessEnvironment& env = {});
    // Starts the program copy (from another working folder than its own).
    QProcess* startProgram(const class ProgramCopy& program, const QProcessEnvironment& env = {});
    // The program's viewable windows (its main window, menus, tray icon).
    QStringList programWindows() const;
    // The program's docked tray icon, or an empty rectangle.
    QRect trayIcon() const;
    void startTrayHost();
    void stopTrayHost();

    // Polls until `done` holds or the deadline passes.
    static bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000);

    // Visible windows whose title matches exactly, newest last.
    QStringList windows(const QString& title) const;
    QString waitForWindow(const QString& title, int timeoutMs = 10000) const;
    QRect geometry(const QString& window) const;
    bool isViewable(const QString& window) const;
    QString activeWindow() const;

    void click(const QString& window, int x, int y, int button = 1) const;
    void doubleClick(int screenX, int screenY, int button = 1) const;
    void clickAt(int screenX, int screenY, int button = 1) const;
    // Focuses `window` (when given), then presses the keys ("ctrl+v Return").
    void key(const QString& window, const QString& keys) const;
    // Types ASCII text key by key; other text is pasted (ctrl+v).
    void type(const QString& window, const QString& text);

    QString clipboard() const;
    void setClipboard(const QString& text);
    bool screenshot(const QString& path, const QString& window = QStringLiteral("root")) const;

private:
    QTemporaryDir runtime_;
    QTemporaryDir home_;
    QString display_;
    QProcessEnvironment env_;
    std::unique_ptr<QProcess> xvfb_;
    QProcess* tray_ = nullptr;
    std::vector<std::unique_ptr<QProcess>> children_;
};

// The real program copied into a folder of its own, so that its settings
// file lands there and nowhere else.
class ProgramCopy {
public:
    explicit ProgramCopy(const QString& binary, const QString& name = QStringLiteral("pirum"));
    QString dir() const { return dir_.path(); }
    QString exe() const { return exe_; }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString exe_;
};
