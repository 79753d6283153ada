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

    // Runs `body` in this process as a client of a private session: the
    // session first, then the application on its display (the xcb platform),
    // so that a test can hold the program's own event loop while the X server
    // and the window manager go on.
    static int runInProcess(int argc, char** argv, Options options,
                            const std::function<int(XSession&)>& body);
    // Ends the programs started in the session (the X server stays); what
    // they said goes with a failed test's output.
    void endPrograms();

    // The X server runs, and the window manager when one was asked for.
    bool ok() const { return !display_.isEmpty() && wmReady_; }
    QString display() const { return display_; }
    QProcessEnvironment env() const { return env_; }
    QString home() const { return home_.path(); }

    // Runs an X tool to its end; gives its standard output.
    QString run(const QString& program, const QStringList& args, int timeoutMs = 15000,
                int* exitCode = nullptr) const;
    // Starts a program in the session (killed with it). Its standard output
    // is dropped, its standard error kept in a file (errorOutput).
    QProcess* start(const QString& program, const QStringList& args = {},
                    const QString& workDir = {}, const QProcessEnvironment& env = {});
    // What a program started with start() has written to standard error.
    QByteArray errorOutput(const QProcess* p) const;
    // Starts the program copy (from another working folder than its own).
    QProcess* startProgram(const class ProgramCopy& program, const QProcessEnvironment& env = {});
    // The program's viewable windows (its main window, menus, tray icon).
    QStringList programWindows() const;
    // Whether some client holds the keyboard grab (an open pop-up menu does);
    // asking takes no grab.
    bool keyboardGrabbed() const;
    // A pop-up menu of the program not among `before`, once it holds the
    // keyboard (keys sent earlier go elsewhere); empty when none comes. A
    // note of the program (a tooltip to the window manager) is no menu.
    QString waitForMenu(const QStringList& before, int timeoutMs = 10000) const;
    // Until no menu holds the keyboard any more.
    bool waitForMenuClosed(int timeoutMs = 10000) const;
    // A note of the program's (a copy sign) is on the screen.
    bool showsNote() const;
    // The window's _NET_WM_WINDOW_TYPE, as xprop names it.
    QString windowType(const QString& window) const;
    // The program's docked tray icon once its place holds (the same in two
    // calls in a row, as a poll makes them), else an empty rectangle.
    QRect trayIcon() const;
    void startTrayHost();
    void stopTrayHost();
    // The X server dies under its clients (SIGKILL), as in a crash.
    void killServer();

    // Polls until `done` holds or the deadline passes.
    static bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000);

    // Visible windows whose title matches exactly, newest last.
    QStringList windows(const QString& title) const;
    QString waitForWindow(const QString& title, int timeoutMs = 10000) const;
    QRect geometry(const QString& window) const;
    bool isViewable(const QString& window) const;
    QString activeWindow() const;

    void click(const QString& window, int x, int y, int button = 1) const;
    // Pirum's main window: a click on row `row`'s label button (a left click
    // copies the row), or into its drop-down's edit field.
    void clickLabel(const QString& window, int row, int button = 1) const;
    void clickBox(const QString& window, int row) const;
    // Replaces the text in row `row` with `text` and registers it (Enter).
    void enterRow(const QString& window, int row, const QString& text);
    // Copies row `row` with a click on its label: what the clipboard then
    // holds. The program has handled every key and click sent before it.
    QString copyRow(const QString& window, int row);
    void doubleClick(int screenX, int screenY, int button = 1) const;
    void clickAt(int screenX, int screenY, int button = 1) const;
    // Focuses `window` (when given) once it is shown and, with a window
    // manager, active there, then presses the keys ("ctrl+v Return").
    void key(const QString& window, const QString& keys) const;
    // Types ASCII text key by key; other text is pasted (ctrl+v), and it
    // returns once the focused program has taken the pasted text.
    void type(const QString& window, const QString& text);
    // Pastes text (ctrl+v) through the clipboard, all of it at once: key by
    // key, a loaded browser was seen to lose keys of an address. Returns
    // once the focused program has taken the text.
    void paste(const QString& window, const QString& text);

    QString clipboard() const;
    // Sets the clipboard: the xclip that holds it, once it does.
    QProcess* setClipboard(const QString& text);
    bool screenshot(const QString& path, const QString& window = QStringLiteral("root")) const;

protected:
    QProcessEnvironment env_;

private:
    // What `xdotool search args` finds.
    QStringList search(const QStringList& args) const;

    QTemporaryDir runtime_;
    QTemporaryDir home_;
    QTemporaryDir logs_; // the children's standard error
    QString display_;
    std::unique_ptr<QProcess> xvfb_;
    bool wmReady_ = true;
    bool windowManager_ = false;
    QProcess* tray_ = nullptr;
    mutable QRect lastTrayIcon_;
    std::vector<std::unique_ptr<QProcess>> children_;
};

// The real program copied into a folder of its own, so that its settings
// file lands there and nowhere else.
class ProgramCopy {
public:
    explicit ProgramCopy(const QString& binary, const QString& name = QStringLiteral("pirum"));
    // The program is there: a failed copy shows here, not as a window that
    // never comes.
    bool ok() const { return ok_; }
    QString dir() const { return dir_.path(); }
    QString exe() const { return exe_; }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString exe_;
    bool ok_ = false;
};
