// Japanese typed through real input methods reaches a row of the real
// program and is saved: fcitx5 with mozc and ibus with anthy, chosen by the
// user (QT_IM_MODULE) or named only for X programs (XMODIFIERS).
#include "support/TestSupport.h"
#include "support/XSession.h"

#include <QDir>
#include <QtTest>

class InputMethodE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<XSession> x;
    std::unique_ptr<QTemporaryDir> home, runtime;
    std::unique_ptr<ProgramCopy> program;
    QProcessEnvironment env; // the unprivileged session's

    std::vector<std::unique_ptr<QProcess>> session; // what the test started as that user

    // A daemon's chatter would fill an unread pipe and stall it.
    QProcess* startAsUser(const QString& command, const QStringList& args) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(QDir::tempPath());
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setStandardErrorFile(QProcess::nullDevice());
        const QStringList line = asSessionUser(command, args);
        p->start(line.first(), line.mid(1));
        p->waitForStarted(10000);
        session.push_back(std::move(p));
        return session.back().get();
    }
    ToolResult runAsUser(const QString& command, const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        const QStringList line = asSessionUser(command, args);
        p.start(line.first(), line.mid(1));
        ToolResult r;
        if (!p.waitForFinished(15000)) p.kill();
        r.output = QString::fromUtf8(p.readAll()).trimmed();
        if (p.exitStatus() == QProcess::NormalExit) r.code = p.exitCode();
        return r;
    }

    void startFcitx() {
        writeFile(home->filePath(".config/fcitx5/profile"),
                  "[Groups/0]\nName=Default\nDefault Layout=jp\nDefaultIM=mozc\n\n"
                  "[Groups/0/Items/0]\nName=keyboard-jp\nLayout=\n\n"
                  "[Groups/0/Items/1]\nName=mozc\nLayout=\n\n[GroupOrder]\n0=Default\n");
        startAsUser("fcitx5", {});
        QVERIFY2(XSession::waitFor([&] { return runAsUser("fcitx5-remote", {}).code == 0; }, 20000),
                 "fcitx5 did not come up");
    }
    void switchOnFcitx() {
        // Acts on the focused input context, which only the toolkit's plugin makes.
        QVERIFY2(XSession::waitFor(
                     [&] {
                         runAsUser("fcitx5-remote", {"-o"});
                         return runAsUser("fcitx5-remote", {}).output == "2";
                     },
                     15000),
                 "fcitx5 did not switch on for the program");
    }
    void startIbus() {
        // Hiragana from the first key.
        QCOMPARE(runAsUser("gsettings",
                           {"set", "org.freedesktop.ibus.engine.anthy.common", "input-mode", "0"})
                     .code,
                 0);
        // Without -d: it ends with its parent.
        startAsUser("ibus-daemon", {"--xim", "--panel=disable"});
        // Asking for the engine fails until a context has focus; the list answers at once.
        QVERIFY2(
            XSession::waitFor([&] { return runAsUser("ibus", {"list-engine"}).code == 0; }, 20000),
            "ibus did not come up");
    }
    void switchOnIbus() {
        QVERIFY2(XSession::waitFor(
                     [&] {
                         runAsUser("ibus", {"engine", "anthy"});
                         return runAsUser("ibus", {"engine"}).output == "anthy";
                     },
                     15000),
                 "ibus did not take anthy");
    }

private slots:
    void initTestCase() { adoptOrphans(); }

    void init() {
        x = std::make_unique<XSession>(XSession::Options{.windowManager = true});
        QVERIFY(x->ok());
        home = std::make_unique<QTemporaryDir>();
        runtime = std::make_unique<QTemporaryDir>();
        program = std::make_unique<ProgramCopy>(PIRUM_BINARY);
        // The converters keep their profiles under the session user's config folder.
        QDir().mkpath(home->filePath(".config/fcitx5"));
        for (const QString& path :
             {home->path(), home->filePath(".config"), home->filePath(".config/fcitx5"),
              runtime->path(), program->dir(), program->exe()})
            giveToSessionUser(path);
        QFile::setPermissions(runtime->path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        env = x->env();
        env.insert("HOME", home->path());
        env.insert("XDG_CONFIG_HOME", home->filePath(".config"));
        env.insert("XDG_RUNTIME_DIR", runtime->path());
        env.insert("GSETTINGS_BACKEND", "keyfile"); // no settings daemon to start
        const QString bus = runtime->filePath("bus");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + bus);
        startAsUser("dbus-daemon", {"--session", "--nofork", "--address=unix:path=" + bus});
        QVERIFY2(XSession::waitFor([&] { return QFileInfo::exists(bus); }), "no session bus");
    }
    void cleanup() {
        endDescendants(); // the bus, the input method, its converter, the program, X
        session.clear();
        program.reset();
        x.reset();
        runtime.reset();
        home.reset();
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
            startFcitx();
        else
            startIbus();
        if (QTest::currentTestFailed()) return;

        QProcess* pirum = startAsUser(program->exe(), {});
        const QString window = x->waitForWindow("Pirum");
        QVERIFY(!window.isEmpty());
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
        QVERIFY2(readFile(program->file("Pirum.ini"))
                     .contains("JPName.Count=1\r\nJPName.0=" + sjis("山田") + "\r\n"),
                 readFile(program->file("Pirum.ini")).constData());
    }
};

QTEST_GUILESS_MAIN(InputMethodE2E)
#include "test_inputmethod_e2e.moc"
