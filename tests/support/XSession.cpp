#include "support/XSession.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>

XSession::XSession(Options options) {
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // -noreset: a server that resets when its last client leaves kills a
    // program that connects during the reset.
    xvfb_ = std::make_unique<QProcess>();
    xvfb_->setProcessChannelMode(QProcess::SeparateChannels);
    xvfb_->setStandardErrorFile(QProcess::nullDevice());
    xvfb_->start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                  QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                  QStringLiteral("0"), QStringLiteral("1280x800x24")});
    if (!xvfb_->waitForStarted(10000)) return;
    QByteArray out;
    QDeadlineTimer deadline(15000);
    while (!out.contains('\n') && !deadline.hasExpired()) {
        xvfb_->waitForReadyRead(200);
        out += xvfb_->readAllStandardOutput();
    }
    if (!out.contains('\n')) return;
    display_ = u':' + QString::fromLatin1(out.trimmed());

    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert(QStringLiteral("DISPLAY"), display_);
    env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    env_.insert(QStringLiteral("HOME"), home_.path());
    env_.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path() + QStringLiteral("/.config"));
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env_.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")); // the tray takes the XEmbed path
    env_.remove(QStringLiteral("WAYLAND_DISPLAY"));

    if (options.windowManager) {
        windowManager_ = true;
        start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        wmReady_ = waitFor([&] {
            // Ready once it has announced itself on the root window.
            return run(QStringLiteral("xprop"),
                       {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains(QLatin1String("window id #"));
        });
    }
    if (options.tray) startTrayHost();
    // The first key sent through the test extension switches the server to
    // that keyboard, and the window manager then takes its bindings anew: an
    // Alt+F4 sent first was lost now and then (1 in 30 beside a CPU hog, none
    // in 40 with this key first).
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("shift")});
}

XSession::~XSession() {
    endPrograms();
    if (xvfb_) {
        xvfb_->terminate();
        if (!xvfb_->waitForFinished(3000)) xvfb_->kill();
        xvfb_->waitForFinished(3000);
    }
}

// For tests of a lost display. With xvfb_ empty, the destructor has no server left to end; the
// programs stay in children_ until endPrograms().
void XSession::killServer() {
    if (!xvfb_) return;
    xvfb_->kill();
    xvfb_->waitForFinished(3000);
    xvfb_.reset();
}

void XSession::endPrograms() {
    if (QTest::currentTestFailed())
        for (const auto& child : children_)
            if (const QByteArray said = errorOutput(child.get()); !said.isEmpty())
                qInfo().noquote() << child->program()
                                  << "wrote:\n" + QString::fromLocal8Bit(said.right(4000));
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        (*it)->kill();
        (*it)->waitForFinished(3000);
    }
    children_.clear();
    tray_ = nullptr;
}

// For tests and benchmarks that have their windows in this very process. The session is made first
// and outlives the application. The result is 1 when there is no server, else what the body
// returns.
int XSession::runInProcess(int argc, char** argv, Options options,
                           const std::function<int(XSession&)>& body) {
    XSession x(options);
    if (!x.ok()) {
        qWarning("no X server");
        return 1;
    }
    const QProcessEnvironment env = x.env();
    // The environment must be in place before QApplication is built, since that is when Qt picks
    // its platform and connects to the display. Names missing from env are not removed by this
    // loop, hence the two explicit ones after it.
    for (const QString& name : env.keys())
        qputenv(name.toLocal8Bit().constData(), env.value(name).toLocal8Bit());
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY"})
        qunsetenv(name);
    int code = 1;
    {
        QApplication app(argc, argv);
        code = body(x);
        // Their watchers belong to the application's loop; the X server
        // outlives the application's connection to it.
        x.endPrograms();
    }
    return code;
}

// Blocks until the tool ends and returns its standard output alone. A tool that runs too long or
// cannot start gives an empty text and the exit code -1, so callers that look for a word in the
// output take it as "not there".
QString XSession::run(const QString& program, const QStringList& args, int timeoutMs,
                      int* exitCode) const {
    QProcess p;
    p.setProcessEnvironment(env_);
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        if (exitCode) *exitCode = -1;
        return {};
    }
    if (exitCode) *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QProcess* XSession::start(const QString& program, const QStringList& args, const QString& workDir,
                          const QProcessEnvironment& env) {
    auto p = std::make_unique<QProcess>();
    // An empty environment stands for the session's own. A caller with changes of its own should
    // start from env(), or the program will miss the display.
    p->setProcessEnvironment(env.isEmpty() ? env_ : env);
    if (!workDir.isEmpty()) p->setWorkingDirectory(workDir);
    p->setStandardOutputFile(QProcess::nullDevice());
    // A pipe that nobody reads would stall a chatty child.
    const QString log = logs_.filePath(
        QStringLiteral("%1-%2.err").arg(children_.size()).arg(QFileInfo(program).fileName()));
    p->setStandardErrorFile(log);
    // The path travels with the process, so errorOutput() needs only the pointer. The number in
    // the file name is the count of children before it: xclip as the third child writes to
    // 2-xclip.err.
    p->setProperty("errorLog", log);
    p->start(program, args);
    p->waitForStarted(10000);
    // The list owns the process. The pointer handed out stays good while the list grows, and ends
    // with endPrograms() or the session.
    children_.push_back(std::move(p));
    return children_.back().get();
}

// Reads the file anew at each call, so a process that is still running shows what it has written
// so far.
QByteArray XSession::errorOutput(const QProcess* p) const {
    QFile f(p->property("errorLog").toString());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QProcess* XSession::startProgram(const ProgramCopy& program, const QProcessEnvironment& env) {
    return start(program.exe(), {}, QDir::tempPath(), env);
}

QStringList XSession::search(const QStringList& args) const {
    // xdotool ends with an X error, its list cut short, when a window goes
    // while it looks at it (a box just closed): it looks again.
    QString out;
    for (int attempt = 0; attempt < 20; ++attempt) {
        QProcess p;
        p.setProcessEnvironment(env_);
        p.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("search")} + args);
        if (!p.waitForFinished(15000)) {
            p.kill();
            p.waitForFinished(1000);
            return {};
        }
        out = QString::fromUtf8(p.readAllStandardOutput());
        if (!p.readAllStandardError().contains("X Error")) break;
    }
    return out.split(u'\n', Qt::SkipEmptyParts);
}

QStringList XSession::programWindows() const {
    return search(
        {QStringLiteral("--onlyvisible"), QStringLiteral("--class"), QStringLiteral("pirum")});
}

bool XSession::keyboardGrabbed() const {
    xcb_connection_t* c = xcb_connect(display_.toLocal8Bit().constData(), nullptr);
    // A server that cannot be reached counts as "not grabbed", so waitForMenuClosed() also
    // succeeds once the server is gone.
    bool grabbed = false;
    if (!xcb_connection_has_error(c)) {
        // A grab on a window never mapped: the server answers "already
        // grabbed" when another client holds the keyboard, and "not viewable"
        // otherwise, so the probe never takes the keyboard itself.
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t probe = xcb_generate_id(c);
        // X demands depth 0 and border width 0 for an input-only window.
        xcb_create_window(c, 0, probe, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_grab_keyboard_reply_t* reply =
            xcb_grab_keyboard_reply(c,
                                    xcb_grab_keyboard(c, 0, probe, XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                    nullptr);
        grabbed = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
        if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS)
            xcb_ungrab_keyboard(c, XCB_CURRENT_TIME); // not expected; never kept
        std::free(reply);
        xcb_destroy_window(c, probe);
        xcb_flush(c);
    }
    // Needed after a failed connect too, because xcb returns an object to free even then.
    xcb_disconnect(c);
    return grabbed;
}

// Keeps what follows the "=" in the xprop line. A window without the property has no "=" there,
// which gives an empty text.
QString XSession::windowType(const QString& window) const {
    return run(QStringLiteral("xprop"),
               {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_WINDOW_TYPE")})
        .section(u'=', 1)
        .trimmed();
}

// A menu is a visible program window that is not in `before` and not a tooltip, at a time when the
// keyboard is grabbed. The caller must therefore take `before` ahead of the click that opens the
// menu.
QString XSession::waitForMenu(const QStringList& before, int timeoutMs) const {
    QString menu;
    const bool held = waitFor(
        [&] {
            // Once found, the window is kept, and later rounds test only the grab, which may come
            // after the window shows.
            if (menu.isEmpty())
                for (const QString& w : programWindows())
                    if (!before.contains(w) && !windowType(w).contains(QLatin1String("TOOLTIP")))
                        menu = w;
            return !menu.isEmpty() && keyboardGrabbed();
        },
        timeoutMs);
    // A new window without a grab is not taken for a menu, so the result is empty.
    return held ? menu : QString();
}

bool XSession::waitForMenuClosed(int timeoutMs) const {
    return waitFor([&] { return !keyboardGrabbed(); }, timeoutMs);
}

bool XSession::showsNote() const {
    const QStringList windows = programWindows();
    return std::any_of(windows.begin(), windows.end(), [&](const QString& w) {
        return windowType(w).contains(QLatin1String("TOOLTIP"));
    });
}

QRect XSession::trayIcon() const {
    QRect place;
    for (const QString& id : programWindows()) {
        const QRect g = geometry(id);
        if (g.width() > 0 && g.width() <= 32 && g.height() <= 32 && isViewable(id)) {
            place = g;
            break;
        }
    }
    // Its place counts once it holds: the tray host may still be placing it.
    const bool held = !place.isEmpty() && place == lastTrayIcon_;
    lastTrayIcon_ = place;
    return held ? place : QRect();
}

void XSession::startTrayHost() {
    tray_ = start(QStringLiteral("trayer"),
                  {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                   QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                   QStringLiteral("--width"), QStringLiteral("120"), QStringLiteral("--height"),
                   QStringLiteral("24"), QStringLiteral("--SetDockType"), QStringLiteral("false")});
    // Either sign will do: the tray's property on the root window or a visible window titled
    // "panel". If neither comes in 5 seconds, the session goes on without an error.
    waitFor(
        [&] {
            return run(QStringLiteral("xprop"), {QStringLiteral("-root")})
                       .contains(QLatin1String("_NET_SYSTEM_TRAY")) ||
                   !windows(QStringLiteral("panel")).isEmpty();
        },
        5000);
}

void XSession::stopTrayHost() {
    if (!tray_) return;
    // The process object stays in children_, which still owns it; only the shortcut to it is
    // cleared.
    tray_->kill();
    tray_->waitForFinished(3000);
    tray_ = nullptr;
}

// The condition is tested before the deadline, so it runs at least once even with a timeout of 0.
// The deadline is looked at only between tests, so a slow condition can make the wait longer than
// timeoutMs.
bool XSession::waitFor(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
        QCoreApplication::processEvents(); // a child's end is noticed here
    }
    return true;
}

QStringList XSession::windows(const QString& title) const {
    return search({QStringLiteral("--onlyvisible"), QStringLiteral("--name"), u'^' + title + u'$'});
}

QString XSession::waitForWindow(const QString& title, int timeoutMs) const {
    QString found;
    waitFor(
        [&] {
            const QStringList w = windows(title);
            // With several matches, the last one listed is taken.
            if (!w.isEmpty()) found = w.last();
            return !found.isEmpty();
        },
        timeoutMs);
    return found;
}

QRect XSession::geometry(const QString& window) const {
    // Position of the window itself (inside any frame) and its own size.
    const QString out = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    auto field = [&](const char* name) {
        const qsizetype at = out.indexOf(QLatin1String(name));
        if (at < 0) return -1;
        return out.mid(at + int(qstrlen(name))).section(u'\n', 0, 0).trimmed().toInt();
    };
    return QRect(field("Absolute upper-left X:"), field("Absolute upper-left Y:"), field("Width:"),
                 field("Height:"));
}

// Viewable means that the window and all its ancestors are mapped, which is stricter than being
// mapped itself.
bool XSession::isViewable(const QString& window) const {
    return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window})
        .contains(QLatin1String("IsViewable"));
}

QString XSession::activeWindow() const {
    return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed();
}

// x and y count from the window's own top left corner, while clickAt() and doubleClick() take
// places on the screen.
void XSession::click(const QString& window, int x, int y, int button) const {
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
         QString::number(y), QStringLiteral("click"), QString::number(button)});
}

void XSession::clickLabel(const QString& window, int row, int button) const {
    // Rows are 24 pixels apart, and 12 is half of that: row 2 is clicked at (28, 60).
    click(window, 28, 24 * row + 12, button);
}

void XSession::clickBox(const QString& window, int row) const {
    // Row 2 gives (157, 60), level with the click of clickLabel().
    click(window, 57 + 100, 2 + 24 * row + 10);
}

// The click puts the focus in the box; selecting all and deleting clears the old text, so that the
// new one replaces it instead of joining it.
void XSession::enterRow(const QString& window, int row, const QString& text) {
    clickBox(window, row);
    key(window, QStringLiteral("ctrl+a BackSpace"));
    type(window, text);
    key(window, QStringLiteral("Return"));
}

QString XSession::copyRow(const QString& window, int row) {
    // A marker goes in first, so that a copy is noticed even if the clipboard held the row's text
    // already. If nothing is copied within 5 seconds, the marker itself is returned.
    const QString before = QStringLiteral("(not copied)");
    setClipboard(before);
    clickLabel(window, row);
    QString copied;
    waitFor([&] { return (copied = clipboard()) != before; }, 5000);
    return copied;
}

void XSession::clickAt(int screenX, int screenY, int button) const {
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(screenX), QString::number(screenY),
         QStringLiteral("click"), QString::number(button)});
}

// One xdotool call makes both clicks, 80 ms apart; two separate calls could fall too far apart to
// count as a double click.
void XSession::doubleClick(int screenX, int screenY, int button) const {
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(screenX), QString::number(screenY),
         QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
         QStringLiteral("--delay"), QStringLiteral("80"), QString::number(button)});
}

void XSession::key(const QString& window, const QString& keys) const {
    // Through the keyboard, as a user types, to the focused window: keys sent
    // to a window directly can leave a modifier down once it is gone (alt+F4).
    // A window just mapped may not have been taken on by the window manager
    // yet, which then passes its own keys (Alt+F4) to no window: until it
    // counts the window as the active one.
    if (!window.isEmpty())
        waitFor([&] {
            if (!isViewable(window)) return false;
            run(QStringLiteral("xdotool"),
                {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}, 3000);
            return !windowManager_ || activeWindow() == window;
        });
    QStringList args{QStringLiteral("key"), QStringLiteral("--clearmodifiers")};
    args << keys.split(u' ', Qt::SkipEmptyParts);
    run(QStringLiteral("xdotool"), args);
}

void XSession::type(const QString& window, const QString& text) {
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (!ascii) {
        // xdotool types other characters by remapping a spare key, and a
        // program that reads the key after the next remapping sees another
        // character: such text goes in through the clipboard, as pasted.
        paste(window, text);
        return;
    }
    QStringList args{QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30")};
    if (!window.isEmpty()) args << QStringLiteral("--window") << window;
    args << text;
    run(QStringLiteral("xdotool"), args, 30000);
}

void XSession::paste(const QString& window, const QString& text) {
    QProcess* owner = setClipboard(text);
    key(window, QStringLiteral("ctrl+v"));
    // The program asks for the text when it handles the key, maybe after
    // the caller has set the clipboard anew: wait until xclip has served
    // it, its second transfer after setClipboard's own check. xclip says
    // so before it waits for the next one.
    waitFor([&] { return errorOutput(owner).contains("selection request number 3"); }, 5000);
}

QString XSession::clipboard() const {
    return run(QStringLiteral("xclip"),
               {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")},
               3000);
}

// The -verbose option keeps xclip in the foreground, so the returned process is the one that owns
// the clipboard, and its log tells which requests it has served.
QProcess* XSession::setClipboard(const QString& text) {
    // xclip stays to serve what it set until another client takes it.
    QProcess* p =
        start(QStringLiteral("xclip"), {QStringLiteral("-i"), QStringLiteral("-selection"),
                                        QStringLiteral("clipboard"), QStringLiteral("-verbose")});
    p->write(text.toUtf8());
    p->waitForBytesWritten(3000);
    // xclip reads its input to the end before it takes the clipboard, so the channel must be
    // closed.
    p->closeWriteChannel();
    // Reading the text back shows that xclip owns the clipboard by now; a key pressed earlier
    // could still paste the old content.
    waitFor([&] { return clipboard() == text; }, 3000);
    return p;
}

// True only when the tool ended with 0; a timeout leaves -1 and so gives false.
bool XSession::screenshot(const QString& path, const QString& window) const {
    int code = -1;
    run(QStringLiteral("import"), {QStringLiteral("-window"), window, path}, 20000, &code);
    return code == 0;
}

ProgramCopy::ProgramCopy(const QString& binary, const QString& name) {
    exe_ = dir_.filePath(name);
    // The folder is tested first, so nothing is copied when it could not be made.
    ok_ = dir_.isValid() && QFile::copy(binary, exe_);
    // The data the program reads beside itself goes with it.
    const QString table = QFileInfo(binary).dir().filePath(QStringLiteral("postal-codes.dat"));
    // A missing table is no failure; one that is there but cannot be copied is. The copy stands
    // left of the &&, so it is tried even after the binary failed.
    if (QFile::exists(table))
        ok_ = QFile::copy(table, dir_.filePath(QStringLiteral("postal-codes.dat"))) && ok_;
    // Again the call comes before ok_, so it runs in any case while an earlier failure still
    // counts.
    ok_ = QFile::setPermissions(exe_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::ExeOther) &&
          ok_;
    if (!ok_) qWarning("the program could not be copied from %s", qPrintable(binary));
}
