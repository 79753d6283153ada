// Filling a web form in a real browser from the real program: a click on a
// label copies its row without taking the focus from the form's field, and,
// when the two paste items are on, pastes there and moves to the next field.
// The browser shows a six-field entry form whose script mirrors the fields'
// values and the focused field into its title.
#include "support/ProgramSession.h"

#include <QDir>
#include <QtTest>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

Q_DECLARE_METATYPE(KeySym)

namespace {

const char* const FormPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>form</title></head><body><form>
<label>氏名 <input id="name" autofocus></label><br>
<label>フリガナ <input id="kana"></label><br>
<label>郵便番号 <input id="zip"></label><br>
<label>住所 <input id="address"></label><br>
<label>電話番号 <input id="phone"></label><br>
<label>メールアドレス <input id="mail"></label><br>
</form><script>
const loaded = Date.now() + '.' + Math.random();
const show = () => { document.title = ['form', ...[...document.querySelectorAll('input')]
    .map(i => i.value), document.activeElement.id || '-', loaded].join('|'); };
for (const e of ['input', 'change', 'focusin', 'focusout']) document.addEventListener(e, show);
show();
</script></body></html>
)";

// The form's fields, in order, and the rows that fill them.
const int FieldRows[6] = {0, 1, 3, 4, 6, 11};
const char* const FieldIds[6] = {"name", "kana", "zip", "address", "phone", "mail"};
const char* const Values[6] = {"山田 花子",    "ヤマダ ハナコ",
                               "100-0001",     "東京都千代田区千代田１－１",
                               "03-1234-5678", "hanako@example.jp"};

// Written by hand, as the program would never write it: a comment and a
// blank after "=". The rows' values in Windows-932.
QByteArray handWritten(const QByteArray& options = {}) {
    return "; my entries\r\n[Name]\r\nJPName.Count= 1\r\nJPName.0=" + sjis(Values[0]) +
           "\r\nKNName.Count=1\r\nKNName.0=" + sjis(Values[1]) +
           "\r\n\r\n[Address]\r\nPost.Count=1\r\nPost.0=" + Values[2] +
           "\r\nAddress.Count=1\r\nAddress.0=" + sjis(Values[3]) +
           "\r\n[Phone]\r\nPhone.Count=1\r\nPhone.0=" + Values[4] +
           "\r\n[E-mail]\r\nE-mail.Count=1\r\nE-mail.0=" + Values[5] + "\r\n" + options;
}
const QByteArray BothOn = "[Options]\r\nPasteOnClick=1\r\nTabAfterPaste=1\r\n";

// A program's window that pastes as it likes: it waits for Ctrl+V, then
// reads the clipboard's text itself, when and as often as it is told.
class PasteTarget {
public:
    explicit PasteTarget(const QString& display)
        : d_(XOpenDisplay(display.toLatin1().constData()), &XCloseDisplay) {
        Display* d = d_.get();
        if (!d) return;
        w_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 420, 40, 400, 300, 0, 0, 0xffffff);
        XStoreName(d, w_, "paste target");
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = True;
        XSetWMHints(d, w_, &hints);
        XSelectInput(d, w_, KeyPressMask);
        XMapWindow(d, w_);
        XSync(d, False);
        clipboard_ = XInternAtom(d, "CLIPBOARD", False);
        text_ = XInternAtom(d, "UTF8_STRING", False);
        targets_ = XInternAtom(d, "TARGETS", False);
        property_ = XInternAtom(d, "PASTE_TARGET", False);
    }
    QString id() const { return QString::number(w_); }

    // Until a Ctrl+V comes.
    bool waitForPaste(int timeoutMs) {
        Display* d = d_.get();
        const KeyCode v = XKeysymToKeycode(d, XK_v);
        return XSession::waitFor(
            [&] {
                while (XPending(d)) {
                    XEvent e;
                    XNextEvent(d, &e);
                    if (e.type == KeyPress && e.xkey.keycode == v && (e.xkey.state & ControlMask))
                        return true;
                }
                return false;
            },
            timeoutMs);
    }
    // The clipboard's text, or "(none)" when no one gives it.
    QString read() { return convert(text_); }
    // Asks for the clipboard's formats, as a browser does between its reads.
    void askForFormats(int msecs) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < msecs) {
            convert(targets_);
            QThread::msleep(30);
        }
    }

private:
    QString convert(Atom target) {
        Display* d = d_.get();
        XConvertSelection(d, clipboard_, target, property_, w_, CurrentTime);
        XFlush(d);
        XEvent e{};
        QDeadlineTimer deadline(5000);
        bool answered = false;
        while (!(answered = XCheckTypedWindowEvent(d, w_, SelectionNotify, &e)) &&
               !deadline.hasExpired())
            QThread::msleep(2);
        if (!answered || e.xselection.property == None) return QStringLiteral("(none)");
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(d, w_, property_, 0, 65536, True, AnyPropertyType, &type, &format,
                           &count, &after, &data);
        QString value;
        if (data && target == text_)
            value = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(count));
        if (data) XFree(data);
        return value;
    }

    std::unique_ptr<Display, decltype(&XCloseDisplay)> d_;
    Window w_ = 0;
    Atom clipboard_ = None, text_ = None, targets_ = None, property_ = None;
};

} // namespace

class FormFillE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<ProgramSession> x;  // as the session user
    std::unique_ptr<QTemporaryDir> web; // the page and the browser's profile
    QProcessEnvironment env;            // the session's, without a bus
    QProcess* browser = nullptr;
    QString browserWindow;
    QProcess* pirum = nullptr;
    QString window;
    std::unique_ptr<QProcess> activeSpy; // every change of the active window

    void startBrowser(const QProcessEnvironment& e) {
        browser = x->startAsUser("chromium",
                                 {"--no-sandbox", "--no-first-run", "--no-default-browser-check",
                                  "--disable-gpu", "--password-store=basic",
                                  "--user-data-dir=" + web->filePath("profile"),
                                  "--window-position=420,40", "--window-size=700,500",
                                  "--app=file://" + web->filePath("form.html")},
                                 e);
        QVERIFY2(XSession::waitFor(
                     [&] {
                         const QStringList found =
                             x->run("xdotool", {"search", "--onlyvisible", "--name", "^form\\|"})
                                 .split('\n', Qt::SkipEmptyParts);
                         if (!found.isEmpty()) browserWindow = found.last();
                         return !browserWindow.isEmpty();
                     },
                     60000),
                 "the browser did not show the form");
    }
    void stopBrowser() {
        if (!browser) return;
        browser->kill();
        browser->waitForFinished(5000);
        browser = nullptr;
        browserWindow.clear();
    }

    // The fields' values and the focused field's id.
    QStringList form() const { return page().mid(1, 7); }
    // The page's title: "form", the fields, the focus, the moment it was loaded.
    QStringList page() const {
        const QStringList f =
            x->run("xdotool", {"getwindowname", browserWindow}).trimmed().split('|');
        return f.size() == 9 ? f : QStringList();
    }
    static QStringList filled(int fields, const QString& focused) {
        QStringList f;
        for (int i = 0; i < 6; ++i)
            f << (i < fields ? QString::fromUtf8(Values[i]) : QString());
        return f << focused;
    }
    // An empty form, its first field focused, in the active browser.
    void freshForm() {
        x->run("xdotool", {"windowactivate", "--sync", browserWindow}, 5000);
        const QString before = page().value(8);
        x->key(QString(), "F5");
        // The page loaded anew: keys sent while the old one was still there
        // are lost in the reload.
        QVERIFY2(XSession::waitFor(
                     [&] {
                         const QStringList p = page();
                         return p.value(8) != before && p.mid(1, 7) == filled(0, "name");
                     },
                     20000),
                 qPrintable(page().join('|')));
        QVERIFY(XSession::waitFor([&] { return x->activeWindow() == browserWindow; }));
    }

    void startPirum(const QByteArray& settings) {
        writeFile(x->settingsPath(), settings);
        giveToSessionUser(x->settingsPath());
        QProcessEnvironment e = env;
        e.insert("QT_LOGGING_RULES", "pirum.paste=true");
        const bool started = x->startPirum(e);
        pirum = x->pirum;
        window = x->window;
        QVERIFY2(started, x->problem());
    }
    void endPirum() {
        if (!pirum) return;
        pirum->kill();
        pirum->waitForFinished(5000);
        pirum = nullptr;
    }
    QString pirumSaid() const { return QString::fromUtf8(x->errorOutput(pirum)); }

    // The pointer on the label column, as a user's pointer comes there on
    // its way to a label: the window takes no focus while it is there.
    void pointAtLabels() {
        x->run("xdotool", {"mousemove", "--window", window, "28", "100"});
        QVERIFY2(XSession::waitFor([&] {
                     return x->run("xprop", {"-id", window, "WM_HINTS"})
                         .contains("accepts input or input focus: False");
                 }),
                 "the window still takes the focus over the labels");
    }
    void clickLabel(int row, int button = 1) { x->clickLabel(window, row, button); }

    void watchActiveWindow() {
        activeSpy = std::make_unique<QProcess>();
        activeSpy->setProcessEnvironment(x->env());
        activeSpy->start("xprop", {"-root", "-spy", "_NET_ACTIVE_WINDOW"});
        QVERIFY(activeSpy->waitForStarted(5000));
        QVERIFY(activeSpy->waitForReadyRead(5000)); // the window active now
    }
    // Whether the program's window was ever the active one while watched.
    bool pirumWasActive() {
        x->run("xprop", {"-root", "_NET_ACTIVE_WINDOW"}); // a round trip: the spy has seen all
        QCoreApplication::processEvents();
        activeSpy->waitForReadyRead(200);
        const QByteArray seen = activeSpy->readAll();
        const QByteArray id = "0x" + QByteArray::number(window.toULongLong(), 16);
        return seen.contains(id + "\n");
    }

    // The clipboard in one of its formats ("" for the text), and whether
    // anyone holds it at all.
    QString clipboardAs(const QString& target, bool* held = nullptr) const {
        QStringList args{"-o", "-selection", "clipboard"};
        if (!target.isEmpty()) args << "-t" << target;
        int code = -1;
        const QString out = x->run("xclip", args, 3000, &code);
        if (held) *held = code == 0;
        return out;
    }
    // Sets the clipboard in one format, as another program does.
    void holdClipboard(const QString& target, const QString& text) {
        QProcess* owner = x->start("xclip", {"-i", "-selection", "clipboard", "-t", target});
        owner->write(text.toUtf8());
        owner->waitForBytesWritten(3000);
        owner->closeWriteChannel();
        QVERIFY(XSession::waitFor([&] { return clipboardAs(target) == text; }, 5000));
    }

    // Whether a key of `keysym` is down on the server, as the program sees it.
    bool keyDown(KeySym keysym) const {
        Display* d = XOpenDisplay(x->display().toLatin1().constData());
        if (!d) return true;
        char keys[32] = {};
        XQueryKeymap(d, keys);
        const KeyCode code = XKeysymToKeycode(d, keysym);
        XCloseDisplay(d);
        return code && (keys[code / 8] & (1 << (code % 8)));
    }

private slots:
    void initTestCase() {
        x = std::make_unique<ProgramSession>(
            ProgramSession::Options{.windowManager = true, .sessionUser = true});
        QVERIFY2(x->ok(), x->problem());
        web = std::make_unique<QTemporaryDir>();
        writeFile(web->filePath("form.html"), FormPage);
        for (const QString& path : {web->path(), web->filePath("form.html")})
            giveToSessionUser(path);
        env = x->env();
        startBrowser(env);
    }
    void cleanupTestCase() {
        endPirum();
        stopBrowser();
        x.reset();
        web.reset();
    }
    void cleanup() {
        endPirum();
        if (activeSpy) {
            activeSpy->kill();
            activeSpy->waitForFinished(3000);
            activeSpy.reset();
        }
    }

    // With both items on: the first field focused, one click per row in
    // order fills the form, and the program is never the active window. The
    // last field is filled from the menu's copy item instead.
    void clicksFillTheForm() {
        startPirum(handWritten(BothOn));
        freshForm();
        watchActiveWindow();
        pointAtLabels();
        if (QTest::currentTestFailed()) return;
        for (int i = 0; i < 6; ++i) {
            if (i < 5) {
                clickLabel(FieldRows[i]);
            } else {
                const QStringList before = x->programWindows();
                clickLabel(FieldRows[i], 3);
                QVERIFY(!x->waitForMenu(before).isEmpty());
                x->key(QString(), "i e"); // 個人情報(&I) → E-Mail(&E)
            }
            QVERIFY2(XSession::waitFor(
                         [&] { return form() == filled(i + 1, i < 5 ? FieldIds[i + 1] : "-"); }),
                     qPrintable(form().join('|') + "\n" + pirumSaid()));
        }
        QVERIFY(!pirumWasActive());
        QCOMPARE(x->activeWindow(), browserWindow);
    }

    // The pointer jumps onto a label and presses at once, as a script, a
    // touch tap or a busy machine does: the press still leaves the focus in
    // the browser and the row is pasted there. Many times, each from the
    // browser, the pointer off the program's window.
    void aPressWithThePointersArrivalLeavesTheFocus() {
        startPirum(handWritten(BothOn));
        for (int round = 0; round < 4; ++round) {
            freshForm();
            if (QTest::currentTestFailed()) return;
            if (!activeSpy) watchActiveWindow();
            for (int i = 0; i < 6; ++i) {
                x->run("xdotool", {"mousemove", "--window", browserWindow, "500", "400"});
                clickLabel(FieldRows[i]); // one command: the move, then the press
                QVERIFY2(XSession::waitFor([&] {
                             return form() == filled(i + 1, i < 5 ? FieldIds[i + 1] : "-");
                         }),
                         qPrintable(QStringLiteral("round %1, field %2: ").arg(round).arg(i) +
                                    form().join('|') + "\n" + pirumSaid()));
                QVERIFY2(!pirumWasActive(),
                         qPrintable(QStringLiteral("round %1, field %2").arg(round).arg(i)));
            }
        }
        QCOMPARE(x->activeWindow(), browserWindow);
    }

    // After each paste the clipboard holds again what another program had
    // put there, in its format, or nothing when it was empty; the run of
    // pastes gives back the first one's.
    void pastesGiveTheClipboardBack_data() {
        QTest::addColumn<QString>("target"); // empty: no one holds the clipboard
        QTest::addColumn<QString>("before");
        QTest::newRow("text") << "UTF8_STRING"
                              << "抽選 No.42 の控え";
        QTest::newRow("html") << "text/html"
                              << "<b>当選</b> のお知らせ";
        QTest::newRow("empty") << ""
                               << "";
    }
    void pastesGiveTheClipboardBack() {
        QFETCH(QString, target);
        QFETCH(QString, before);
        startPirum(handWritten(BothOn));
        freshForm();
        if (!target.isEmpty()) holdClipboard(target, before);
        bool held = true;
        clipboardAs(QString(), &held);
        QCOMPARE(held, !target.isEmpty());
        pointAtLabels();
        if (QTest::currentTestFailed()) return;
        for (int i = 0; i < 2; ++i) {
            clickLabel(FieldRows[i]);
            QVERIFY2(XSession::waitFor([&] { return form() == filled(i + 1, FieldIds[i + 1]); }),
                     qPrintable(form().join('|') + "\n" + pirumSaid()));
            // Within a second of the paste.
            QVERIFY2(XSession::waitFor(
                         [&] {
                             const QString now = clipboardAs(target, &held);
                             return target.isEmpty() ? !held : held && now == before;
                         },
                         1000),
                     qPrintable(QStringLiteral("after field %1: ").arg(i) +
                                clipboardAs(target.isEmpty() ? "TARGETS" : target)));
        }
        if (!target.isEmpty()) QVERIFY(clipboardAs("TARGETS").split('\n').contains(target));
    }

    // A program that is slow over its paste, as a loaded browser is: it
    // reads the text long after the keys, or twice with a pause between,
    // asking for the formats meanwhile. Each read gets the row, and the
    // clipboard then gets back what it held.
    void aSlowPasteGetsTheRow_data() {
        QTest::addColumn<int>("late");  // ms from the keys to the first read
        QTest::addColumn<int>("pause"); // ms between two reads; none when 0
        QTest::newRow("read late") << 1500 << 0;
        QTest::newRow("read twice") << 0 << 500;
    }
    void aSlowPasteGetsTheRow() {
        QFETCH(int, late);
        QFETCH(int, pause);
        startPirum(handWritten(BothOn));
        holdClipboard("UTF8_STRING", "before");
        PasteTarget target(x->display());
        QVERIFY(XSession::waitFor([&] {
            x->run("xdotool", {"windowactivate", "--sync", target.id()}, 3000);
            return x->activeWindow() == target.id();
        }));
        pointAtLabels();
        if (QTest::currentTestFailed()) return;
        clickLabel(0);
        QVERIFY2(target.waitForPaste(15000), qPrintable(pirumSaid()));
        QThread::msleep(ulong(late));
        QCOMPARE(target.read(), QString::fromUtf8(Values[0]));
        if (pause) {
            target.askForFormats(pause);
            QCOMPARE(target.read(), QString::fromUtf8(Values[0]));
        }
        QVERIFY2(XSession::waitFor([&] { return x->clipboard() == "before"; }),
                 qPrintable(x->clipboard()));
    }

    // Copies that could not be pasted (the focus in the program's own row)
    // stay on the clipboard; the next paste gives back what was there before
    // the first of them, not one of them.
    void aPasteGivesBackWhatWasThereBeforeTheCopies() {
        startPirum(handWritten(BothOn));
        freshForm();
        holdClipboard("UTF8_STRING", "before");
        x->clickBox(window, 13);
        QVERIFY(XSession::waitFor([&] { return x->activeWindow() == window; }));
        pointAtLabels();
        if (QTest::currentTestFailed()) return;
        for (int row : {0, 1}) {
            clickLabel(row);
            QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), QString::fromUtf8(Values[row]), 5000);
        }
        freshForm();
        pointAtLabels();
        if (QTest::currentTestFailed()) return;
        clickLabel(FieldRows[2]); // into the first field
        QVERIFY2(XSession::waitFor(
                     [&] { return form() == QStringList{Values[2], "", "", "", "", "", "kana"}; }),
                 qPrintable(form().join('|') + "\n" + pirumSaid()));
        QVERIFY2(XSession::waitFor([&] { return x->clipboard() == "before"; }, 1000),
                 qPrintable(x->clipboard()));
    }

    // What the program puts on the clipboard is marked as a secret, which
    // clipboard managers leave out of their history, and does not ask a
    // clipboard manager to save it; it stays there until something is
    // pasted. Turned off, the copy is as any program's.
    void copiesAreSecretsForClipboardManagers_data() {
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<bool>("secret");
        QTest::newRow("by default") << QByteArray() << true;
        QTest::newRow("turned off") << QByteArray("[Options]\r\nKeepOffClipboard=0\r\n") << false;
    }
    void copiesAreSecretsForClipboardManagers() {
        QFETCH(QByteArray, options);
        QFETCH(bool, secret);
        startPirum(handWritten(options));
        freshForm();
        holdClipboard("UTF8_STRING", "before");
        pointAtLabels();
        if (QTest::currentTestFailed()) return;
        clickLabel(6);
        QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), QString::fromUtf8(Values[4]), 5000);
        const QStringList targets = clipboardAs("TARGETS").split('\n', Qt::SkipEmptyParts);
        QVERIFY2(targets.contains("UTF8_STRING"), qPrintable(targets.join(' ')));
        QCOMPARE(targets.contains("x-kde-passwordManagerHint"), secret);
        QCOMPARE(targets.contains("SAVE_TARGETS"), !secret);
        if (secret) QCOMPARE(clipboardAs("x-kde-passwordManagerHint"), QStringLiteral("secret"));
        QCOMPARE(x->clipboard(), QString::fromUtf8(Values[4])); // nothing pasted: it stays
    }

    // When the program ends with its copy on the clipboard, it does not hand
    // the copy to a clipboard manager; turned off, it asks the manager to
    // save it, as every program of the toolkit does.
    void noSecretForAClipboardManagerAtTheEnd_data() {
        copiesAreSecretsForClipboardManagers_data();
    }
    void noSecretForAClipboardManagerAtTheEnd() {
        QFETCH(QByteArray, options);
        QFETCH(bool, secret);
        const std::unique_ptr<Display, decltype(&XCloseDisplay)> display(
            XOpenDisplay(x->display().toLatin1().constData()), &XCloseDisplay);
        Display* d = display.get();
        QVERIFY(d);
        // A clipboard manager: it owns CLIPBOARD_MANAGER and answers at once.
        const Window manager = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        const Atom managerSelection = XInternAtom(d, "CLIPBOARD_MANAGER", False);
        const Atom saveTargets = XInternAtom(d, "SAVE_TARGETS", False);
        XSetSelectionOwner(d, managerSelection, manager, CurrentTime);
        QCOMPARE(XGetSelectionOwner(d, managerSelection), manager);
        bool askedToSave = false;
        auto serve = [&] {
            XSync(d, False);
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type != SelectionRequest || e.xselectionrequest.selection != managerSelection)
                    continue;
                askedToSave = askedToSave || e.xselectionrequest.target == saveTargets;
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = e.xselectionrequest.requestor;
                reply.xselection.selection = e.xselectionrequest.selection;
                reply.xselection.target = e.xselectionrequest.target;
                reply.xselection.property = None;
                reply.xselection.time = e.xselectionrequest.time;
                XSendEvent(d, e.xselectionrequest.requestor, False, 0, &reply);
            }
            XFlush(d);
        };

        startPirum(handWritten(options));
        pointAtLabels();
        if (QTest::currentTestFailed()) return;
        clickLabel(6);
        QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), QString::fromUtf8(Values[4]), 5000);
        pirum->terminate(); // ends as a logout does
        QVERIFY(XSession::waitFor(
            [&] {
                serve();
                return pirum->state() == QProcess::NotRunning;
            },
            15000));
        serve(); // everything it sent before its end has come
        QCOMPARE(pirum->exitCode(), 0);
        QCOMPARE(askedToSave, !secret);
    }

    // With both off: a label click, the right click and the menu's copy item
    // copy, and the browser stays active with its field focused.
    void copiesLeaveTheBrowserFocused() {
        startPirum(handWritten());
        freshForm();
        watchActiveWindow();
        pointAtLabels();
        if (QTest::currentTestFailed()) return;
        clickLabel(3);
        QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), QString::fromUtf8(Values[2]), 5000);
        const QStringList before = x->programWindows();
        clickLabel(0, 3);
        QVERIFY(!x->waitForMenu(before).isEmpty());
        x->key(QString(), "i k"); // 個人情報(&I) → 名前(&K)
        QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), QString::fromUtf8(Values[0]), 5000);
        QCOMPARE(form(), filled(0, "name")); // nothing pasted
        x->key(QString(), "a");              // typed where the user was
        QVERIFY2(XSession::waitFor([&] { return form().value(0) == "a"; }),
                 qPrintable(form().join('|')));
        QVERIFY(!pirumWasActive());
        QCOMPARE(x->activeWindow(), browserWindow);
    }

    // No paste where it cannot land: into Pirum's own window, which the user
    // is typing in, or where no window has the focus. The copy is made.
    void noPasteWithoutATarget() {
        startPirum(handWritten(BothOn));
        freshForm();
        x->clickBox(window, 13); // the free row: the user types into it
        QVERIFY(XSession::waitFor([&] { return x->activeWindow() == window; }));
        x->key(QString(), "m e m o");
        pointAtLabels();
        clickLabel(0);
        QVERIFY(XSession::waitFor([&] { return pirumSaid().contains("no paste of row 1"); }));
        QVERIFY2(pirumSaid().contains("own window"), qPrintable(pirumSaid()));
        QCOMPARE(x->clipboard(), QString::fromUtf8(Values[0]));
        QCOMPARE(x->copyRow(window, 13), QStringLiteral("memo")); // its box as typed

        // The focus in an unmanaged window off the screen, where a compositor
        // puts it while a native Wayland window has the keyboard.
        const std::unique_ptr<Display, decltype(&XCloseDisplay)> display(
            XOpenDisplay(x->display().toLatin1().constData()), &XCloseDisplay);
        Display* d = display.get();
        QVERIFY(d);
        XSetWindowAttributes a{};
        a.override_redirect = True;
        const Window standIn =
            XCreateWindow(d, DefaultRootWindow(d), -100, -100, 1, 1, 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWOverrideRedirect, &a);
        XMapWindow(d, standIn);
        XSync(d, False);
        XSetInputFocus(d, standIn, RevertToNone, CurrentTime);
        XSync(d, False);
        auto focusIsStandIn = [&] {
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(d, &focus, &revert);
            return focus == standIn;
        };
        QVERIFY(XSession::waitFor(focusIsStandIn));
        clickLabel(1);
        QVERIFY2(XSession::waitFor([&] { return pirumSaid().contains("no paste of row 2"); }),
                 qPrintable(pirumSaid() + x->run("xdotool", {"getactivewindow"})));
        QVERIFY2(pirumSaid().contains("none that X11 can see"), qPrintable(pirumSaid()));
        QCOMPARE(x->clipboard(), QString::fromUtf8(Values[1]));
        QVERIFY(focusIsStandIn());
        QCOMPARE(form(), filled(0, "name"));
        QVERIFY(!pirumSaid().contains("pasted"));
    }

    // Shift or Ctrl still held at the click would turn the paste and the Tab
    // into other keys: they are let go, and nothing stays down afterwards.
    void heldModifiersAreReleased_data() {
        QTest::addColumn<QString>("held");
        QTest::addColumn<KeySym>("keysym");
        QTest::newRow("shift") << "Shift_L" << KeySym(XK_Shift_L);
        QTest::newRow("right ctrl") << "Control_R" << KeySym(XK_Control_R);
    }
    void heldModifiersAreReleased() {
        QFETCH(QString, held);
        QFETCH(KeySym, keysym);
        startPirum(handWritten(BothOn));
        freshForm();
        pointAtLabels();
        if (QTest::currentTestFailed()) return;
        x->run("xdotool", {"keydown", held});
        QVERIFY(keyDown(keysym));
        clickLabel(0);
        const bool filledIn = XSession::waitFor([&] { return form() == filled(1, "kana"); });
        QStringList down;
        for (KeySym k : {XK_Shift_L, XK_Shift_R, XK_Control_L, XK_Control_R})
            if (keyDown(k)) down << XKeysymToString(k);
        x->run("xdotool", {"keyup", held});
        QVERIFY2(filledIn, qPrintable(form().join('|')));
        QVERIFY2(down.isEmpty(), qPrintable(down.join(' ')));
    }

    // The same with fcitx5 + mozc switched on in the browser: the Japanese
    // values arrive whole. Last: the browser is started anew in the input
    // method's session.
    void clicksFillTheFormWithAnInputMethodOn() {
        stopBrowser();
        QVERIFY2(x->startSessionBus(), "no session bus");
        QProcessEnvironment e = x->env();
        e.insert("XMODIFIERS", "@im=fcitx");
        e.insert("GTK_IM_MODULE", "fcitx");
        QVERIFY2(x->startFcitx(e), "fcitx5 did not come up");
        auto remote = [&](const QStringList& args) { return x->fcitxRemote(args, e); };
        startBrowser(e);
        if (QTest::currentTestFailed()) return;
        startPirum(handWritten(BothOn));
        freshForm();
        // Switched on for the browser's field: "a" and Return commit あ there.
        QVERIFY2(XSession::waitFor(
                     [&] {
                         remote({"-o"});
                         return remote({}) == "2";
                     },
                     15000),
                 "fcitx5 did not switch on in the browser");
        x->key(QString(), "a");
        x->key(QString(), "Return");
        QVERIFY2(XSession::waitFor([&] { return form().value(0) == "あ"; }),
                 qPrintable(form().join('|')));
        x->key(QString(), "BackSpace");
        QVERIFY(XSession::waitFor([&] { return form() == filled(0, "name"); }));
        QCOMPARE(remote({}), QStringLiteral("2")); // still on

        pointAtLabels();
        if (QTest::currentTestFailed()) return;
        for (int i = 0; i < 6; ++i) {
            clickLabel(FieldRows[i]);
            QVERIFY2(XSession::waitFor(
                         [&] { return form() == filled(i + 1, i < 5 ? FieldIds[i + 1] : "-"); }),
                     qPrintable(form().join('|') + "\n" + pirumSaid()));
        }
        QCOMPARE(x->activeWindow(), browserWindow);
    }
};

QTEST_GUILESS_MAIN(FormFillE2E)
#include "test_formfill_e2e.moc"
