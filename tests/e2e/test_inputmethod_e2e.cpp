// Japanese typed through real input methods reaches a row of the real
// program and is saved: fcitx5 with mozc and ibus with anthy, chosen by the
// user (QT_IM_MODULE) or named only for X programs (XMODIFIERS).
#include "support/ProgramSession.h"

#include <QDir>
#include <QtTest>

class InputMethodE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<ProgramSession> x;
    QProcessEnvironment env; // the session's, with the input method's variables

    bool startIbus() {
        // Hiragana from the first key.
        if (x->runAsUser("gsettings",
                         {"set", "org.freedesktop.ibus.engine.anthy.common", "input-mode", "0"},
                         env)
                .code != 0)
            return false;
        // Without -d: it ends with its parent.
        x->startAsUser("ibus-daemon", {"--xim", "--panel=disable"}, env);
        // Asking for the engine fails until a context has focus; the list answers at once.
        return XSession::waitFor(
            [&] { return x->runAsUser("ibus", {"list-engine"}, env).code == 0; }, 20000);
    }
    void switchOnFcitx() {
        // Acts on the focused input context, which only the toolkit's plugin makes.
        QVERIFY2(XSession::waitFor(
                     [&] {
                         x->fcitxRemote({"-o"}, env);
                         return x->fcitxRemote({}, env) == "2";
                     },
                     15000),
                 "fcitx5 did not switch on for the program");
    }
    void switchOnIbus() {
        QVERIFY2(XSession::waitFor(
                     [&] {
                         x->runAsUser("ibus", {"engine", "anthy"}, env);
                         return x->runAsUser("ibus", {"engine"}, env).output == "anthy";
                     },
                     15000),
                 "ibus did not take anthy");
        // Named, the engine may not convert yet (its process may still be
        // starting, and keys pass through meanwhile): a probe typed into the
        // free row, away from the row checked, comes out as kana once it is.
        constexpr int FreeRow = 13;
        QVERIFY2(XSession::waitFor(
                     [&] {
                         x->clickBox(x->window, FreeRow);
                         x->key(QString(), "ctrl+a BackSpace");
                         x->run("xdotool", {"type", "--delay", "80", "a"});
                         x->key(QString(), "Return"); // commits the reading (or registers "a")
                         return XSession::waitFor(
                             [&] { return x->copyRow(x->window, FreeRow) == "あ"; }, 3000);
                     },
                     30000),
                 "anthy did not convert");
        x->clickBox(x->window, 0);
    }

private slots:
    void init() {
        x = std::make_unique<ProgramSession>(
            ProgramSession::Options{.windowManager = true, .sessionUser = true});
        QVERIFY2(x->ok(), x->problem());
        QVERIFY2(x->startSessionBus(), "no session bus");
        env = x->env();
        env.insert("GSETTINGS_BACKEND", "keyfile"); // no settings daemon to start
    }
    void cleanup() {
        x.reset(); // the bus, the input method, its converter, the program, X
    }

    void japaneseTypedThroughAnInputMethodIsSaved_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("userChoice"); // QT_IM_MODULE set, else only XMODIFIERS
        QTest::newRow("fcitx5 + mozc, chosen") << "fcitx" << true;
        QTest::newRow("fcitx5 + mozc, named for X") << "fcitx" << false;
        QTest::newRow("ibus + anthy, chosen") << "ibus" << true;
        QTest::newRow("ibus + anthy, named for X") << "ibus" << false;
    }
    void japaneseTypedThroughAnInputMethodIsSaved() {
        QFETCH(QString, method);
        QFETCH(bool, userChoice);
        const bool fcitx = method == "fcitx";
        env.insert("XMODIFIERS", "@im=" + method);
        env.remove("GTK_IM_MODULE");
        if (userChoice)
            env.insert("QT_IM_MODULE", method);
        else
            env.remove("QT_IM_MODULE");
        if (fcitx)
            QVERIFY2(x->startFcitx(env), "fcitx5 did not come up");
        else
            QVERIFY2(startIbus(), "ibus did not come up");

        QVERIFY2(x->startPirum(env), x->problem());
        QProcess* pirum = x->pirum;
        const QString window = x->window;
        x->clickBox(window, 0); // the first row's drop-down
        if (fcitx)
            switchOnFcitx();
        else
            switchOnIbus();
        if (QTest::currentTestFailed()) return;

        // The reading, converted and committed; then Enter keeps it.
        x->run("xdotool", {"type", "--delay", "80", "yamada"});
        x->key(QString(), "space");
        x->key(QString(), "Return");
        x->key(QString(), "Return");
        x->setClipboard("before");
        x->clickLabel(window, 0); // copies the row
        QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), QStringLiteral("山田"), 10000);
        x->key(window, "alt+F4");
        QVERIFY(pirum->waitForFinished(10000));
        QVERIFY2(x->settings().contains("JPName.Count=1\r\nJPName.0=" + sjis("山田") + "\r\n"),
                 x->settings().constData());
    }
};

QTEST_GUILESS_MAIN(InputMethodE2E)
#include "test_inputmethod_e2e.moc"
