// Filling a web form in a real browser from the real program: a click on a
// label copies its row without taking the focus from the form's field, and,
// when the two paste items are on, pastes there and moves to the next field.
// The browser shows a six-field entry form whose script mirrors the fields'
// values and the focused field into its title.
#include "support/TestSupport.h"
#include "support/XSession.h"

#include <QDir>
#include <QtTest>
#include <X11/Xlib.h>
#include <X11/keysym.h>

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
const show = () => { document.title = ['form', ...[...document.querySelectorAll('input')]
    .map(i => i.value), document.activeElement.id || '-'].join('|'); };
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

} // namespace

class FormFillE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<XSession> x;
    std::unique_ptr<QTemporaryDir> web; // the page and the browser's profile
    std::unique_ptr<QTemporaryDir> runtime;
    std::unique_ptr<ProgramCopy> program;
    QProcessEnvironment env; // the session user's
    QProcess* browser = nullptr;
    QString browserWindow;
    QProcess* pirum = nullptr;
    QString window;
    std::unique_ptr<QProcess> activeSpy; // every change of the active window

    QProcess* startAsUser(const QString& program, const QStringList& args,
                          const QProcessEnvironment& e) {
        const QStringList line = asSessionUser(program, args);
        return x->start(line.first(), line.mid(1), QDir::tempPath(), e);
    }

    void startBrowser(const QProcessEnvironment& e) {
        browser =
            startAsUser("chromium",
                        {"--no-sandbox", "--no-first-run", "--no-default-browser-check",
                         "--disable-gpu", "--password-store=basic",
                         "--user-data-dir=" + web->filePath("profile"), "--window-position=420,40",
                         "--window-size=700,500", "--app=file://" + web->filePath("form.html")},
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
    QStringList form() const {
        QStringList f = x->run("xdotool", {"getwindowname", browserWindow}).trimmed().split('|');
        return f.size() == 8 ? f.mid(1) : QStringList();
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
        x->key(QString(), "F5");
        QVERIFY2(XSession::waitFor([&] { return form() == filled(0, "name"); }, 20000),
                 qPrintable(form().join('|')));
        QVERIFY(XSession::waitFor([&] { return x->activeWindow() == browserWindow; }));
    }

    void startPirum(const QByteArray& settings) {
        program = std::make_unique<ProgramCopy>(PIRUM_BINARY);
        writeFile(program->file("Pirum.ini"), settings);
        for (const QString& path : {program->dir(), program->exe(), program->file("Pirum.ini")})
            giveToSessionUser(path);
        QProcessEnvironment e = env;
        e.insert("QT_LOGGING_RULES", "pirum.paste=true");
        pirum = startAsUser(program->exe(), {}, e);
        window = x->waitForWindow("Pirum");
        QVERIFY(!window.isEmpty());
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
        adoptOrphans();
        x = std::make_unique<XSession>(XSession::Options{.windowManager = true});
        QVERIFY(x->ok());
        web = std::make_unique<QTemporaryDir>();
        writeFile(web->filePath("form.html"), FormPage);
        QDir().mkpath(web->filePath("home"));
        for (const QString& path : {web->path(), web->filePath("form.html"), web->filePath("home")})
            giveToSessionUser(path);
        env = x->env();
        env.insert("HOME", web->filePath("home"));
        env.remove("XDG_CONFIG_HOME");
        runtime = std::make_unique<QTemporaryDir>(); // the session's own belongs to root
        giveToSessionUser(runtime->path());
        QFile::setPermissions(runtime->path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("XDG_RUNTIME_DIR", runtime->path());
        startBrowser(env);
    }
    void cleanupTestCase() {
        endPirum();
        stopBrowser();
        endDescendants();
        x.reset();
        web.reset();
        runtime.reset();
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
    // order fills the form, and the program is never the active window.
    void clicksFillTheForm() {
        startPirum(handWritten(BothOn));
        freshForm();
        watchActiveWindow();
        pointAtLabels();
        if (QTest::currentTestFailed()) return;
        for (int i = 0; i < 6; ++i) {
            clickLabel(FieldRows[i]);
            QVERIFY2(XSession::waitFor(
                         [&] { return form() == filled(i + 1, i < 5 ? FieldIds[i + 1] : "-"); }),
                     qPrintable(form().join('|') + "\n" + pirumSaid()));
        }
        QVERIFY(!pirumWasActive());
        QCOMPARE(x->activeWindow(), browserWindow);
    }
};

QTEST_GUILESS_MAIN(FormFillE2E)
#include "test_formfill_e2e.moc"
