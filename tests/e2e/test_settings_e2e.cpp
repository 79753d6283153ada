// The settings file of the real program: typed values survive a restart,
// every way of closing saves, and a killed save never leaves a mix.
#include "support/ProgramSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class SettingsE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<ProgramSession> x;

    QProcess* start(QString* window) {
        *window = x->startPirum() ? x->window : QString();
        return x->pirum;
    }
    QByteArray file() const { return QFile::exists(x->settingsPath()) ? x->settings() : "<none>"; }
    // Registers the sample values in their rows; true once the window has
    // taken the last (a copy of its row comes after it).
    bool enterSamples(const QString& w) {
        // Each value registered goes first: the older one comes first here.
        for (int i = 0; i < 14; ++i)
            for (int k = 1; k >= 0; --k)
                if (const char* v = SampleValues[i][k]) x->enterRow(w, i, QString::fromUtf8(v));
        return x->copyRow(w, 10) == QString::fromUtf8(SampleValues[10][0]);
    }
    // The program ends by itself, well, and leaves `saved` behind.
    void endsAndLeaves(QProcess* p, const QByteArray& saved) {
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
        // Saved a moment after each change, then at the end: the file reads as
        // one save of everything would, each section once, in CR LF lines.
        QCOMPARE(entriesOf(file()), entriesOf(saved));
        QCOMPARE(file().count("\r\n["), saved.count("\r\n["));
        QCOMPARE(file().count("\r\n"), saved.count("\r\n"));
        QCOMPARE(file().count('\n'), saved.count('\n'));
    }

private slots:
    void init() {
        x = std::make_unique<ProgramSession>(
            ProgramSession::Options{.windowManager = true, .tray = true});
        QVERIFY2(x->ok(), x->problem());
    }
    void cleanup() { x.reset(); }

    // A program folder whose name is no valid UTF-8 (Latin-1 "café"): the
    // program reads the settings file beside it and saves there, nowhere else.
    void programFolderWithAnyBytes() {
        const QByteArray folder = QFile::encodeName(x->program().dir()) + "/caf\xE9";
        QVERIFY(::mkdir(folder.constData(), 0700) == 0);
        const QByteArray exe = folder + "/pirum";
        const QByteArray binary = readFile(x->program().exe());
        const int fd = ::open(exe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0755);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, binary.constData(), size_t(binary.size())), ssize_t(binary.size()));
        ::close(fd);
        const QByteArray ini = folder + "/Pirum.ini";
        const QByteArray sample = sjis(SampleSettings);
        const int out = ::open(ini.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(out >= 0);
        QCOMPARE(::write(out, sample.constData(), size_t(sample.size())), ssize_t(sample.size()));
        ::close(out);
        QTemporaryDir elsewhere; // the working folder
        QProcess* p = x->start(
            "/bin/sh",
            {"-c", "exec \"$(printf '%s/caf\\351/pirum' \"$1\")\"", "sh", x->program().dir()},
            elsewhere.path());
        const QString w = x->waitForWindow("Pirum");
        QVERIFY(!w.isEmpty());
        x->clickLabel(w, 0);
        QTRY_COMPARE_WITH_TIMEOUT(x->clipboard(), QString::fromUtf8(SampleValues[0][0]), 5000);
        x->enterRow(w, 13, QStringLiteral("etc"));
        x->key(w, "alt+F4");
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(p->exitCode(), 0);
        QByteArray saved;
        {
            const int in = ::open(ini.constData(), O_RDONLY);
            QVERIFY(in >= 0);
            char buf[4096];
            for (ssize_t n; (n = ::read(in, buf, sizeof buf)) > 0;)
                saved.append(buf, n);
            ::close(in);
        }
        QVERIFY(saved.endsWith("[Etc]\r\nEtc.Count=1\r\nEtc.0=etc\r\n"));
        QVERIFY(QDir(elsewhere.path())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
        QVERIFY(!QFile::exists(x->settingsPath()));
        // Qt cannot name this folder to remove it.
        ::unlink(ini.constData());
        ::unlink(exe.constData());
        ::rmdir(folder.constData());
    }

    void typedValuesSurviveARestart() {
        QString w;
        QProcess* p = start(&w);
        QVERIFY(!w.isEmpty());
        QVERIFY(enterSamples(w));
        x->key(w, "alt+F4"); // the window manager's close command
        endsAndLeaves(p, sjis(SampleSettings));
        if (QTest::currentTestFailed()) return;
        p = start(&w);
        QVERIFY(!w.isEmpty());
        for (int i = 0; i < 11; ++i)
            QCOMPARE(x->copyRow(w, i), QString::fromUtf8(SampleValues[i][0]));
    }

    void exitFromTheTrayMenuWhileHiddenSaves() {
        QString w;
        QProcess* p = start(&w);
        QVERIFY(!w.isEmpty());
        x->enterRow(w, 12, "https://example.org/");
        x->clickLabel(w, 0);
        x->key(w, "ctrl+t");
        QVERIFY(XSession::waitFor([&] { return !x->isViewable(w); }));
        QRect icon;
        QVERIFY(XSession::waitFor([&] { return !(icon = x->trayIcon()).isEmpty(); }));
        const QStringList shown = x->programWindows();
        x->clickAt(icon.center().x(), icon.center().y(), 3);
        QVERIFY(!x->waitForMenu(shown).isEmpty());
        x->key(QString(), "x"); // Pirumの終了(&X)
        QVERIFY(p->waitForFinished(10000));
        QVERIFY(file().contains("URL.0=https://example.org/\r\n"));
    }

    void endRequestSavesAsACloseWould_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM; // log-out, shutdown, systemctl --user stop
        QTest::newRow("SIGHUP") << SIGHUP;   // the terminal closed
        QTest::newRow("SIGINT") << SIGINT;   // Ctrl+C
    }
    void endRequestSavesAsACloseWould() {
        QFETCH(int, signal);
        QString w;
        QProcess* p = start(&w);
        QVERIFY(!w.isEmpty());
        // A signal does not queue behind the keys sent before it: the window
        // takes all of them first.
        QVERIFY(enterSamples(w));
        QVERIFY(p->processId() > 0);
        ::kill(pid_t(p->processId()), signal);
        endsAndLeaves(p, sjis(SampleSettings));
    }

    // Nothing to ask the program: a power cut, an OOM kill. What was
    // registered is on disk within seconds, without a close.
    void registeredValueIsOnDiskBeforeAnyClose() {
        QString w;
        QProcess* p = start(&w);
        QVERIFY(!w.isEmpty());
        x->enterRow(w, 0, QStringLiteral("Taro"));
        x->enterRow(w, 12, QStringLiteral("https://example.org/"));
        QCOMPARE(x->copyRow(w, 12), QStringLiteral("https://example.org/"));
        QVERIFY(XSession::waitFor([&] { return file().contains("URL.0=https://example.org/\r\n"); },
                                  15000));
        ::kill(pid_t(p->processId()), SIGKILL);
        QVERIFY(p->waitForFinished(10000));
        QVERIFY(file().contains("[Name]\r\nJPName.Count=1\r\nJPName.0=Taro\r\n"));
        QVERIFY(file().contains("URL.Count=1\r\nURL.0=https://example.org/\r\n"));
    }

    // Steady work: a value registered every 0.8 s, never two quiet seconds,
    // then a kill (an out-of-memory kill, a power cut) some seconds in. What
    // was registered in the first seconds is on disk all the same.
    void steadyWorkIsOnDiskBeforeAnyClose() {
        QString w;
        QProcess* p = start(&w);
        QVERIFY(!w.isEmpty());
        QElapsedTimer clock;
        clock.start();
        for (int n = 0; n < 12; ++n) {
            while (clock.elapsed() < n * 800)
                QTest::qWait(20);
            x->enterRow(w, 13, QStringLiteral("v%1").arg(n));
        }
        ::kill(pid_t(p->processId()), SIGKILL);
        QVERIFY(p->waitForFinished(10000));
        // The first ones were registered more than seven seconds before.
        const QByteArray saved = file();
        QVERIFY2(saved.contains("=v0\r\n") && saved.contains("=v1\r\n"), saved.constData());
        QVERIFY(saved.contains("[Etc]\r\nEtc.Count="));
    }

    // The X server crashes under the program: it ends, but only after what
    // it held is saved.
    void lostDisplayEndsOnlyAfterTheSave() {
        QString w;
        QProcess* p = start(&w);
        QVERIFY(!w.isEmpty());
        x->enterRow(w, 0, QStringLiteral("Taro"));
        QCOMPARE(x->copyRow(w, 0), QStringLiteral("Taro")); // taken
        if (file().contains("JPName.0=Taro"))
            QSKIP("saved in the background before the server could be killed (a slow machine)");
        x->killServer();
        QVERIFY(p->waitForFinished(10000));
        QVERIFY(file().contains("[Name]\r\nJPName.Count=1\r\nJPName.0=Taro\r\n"));
    }

    void failedSaveAtTheEndLeavesTheFile() {
        // Laid out by hand, as Pirum never writes it.
        const QByteArray handWritten =
            "; kept by hand\n[URL]\nURL.0=https://example.org/\nURL.Count=1\n";
        writeFile(x->settingsPath(), handWritten);
        const struct stat before = lstatOf(x->settingsPath());
        QString w;
        QProcess* p = nullptr;
        // Any save is bigger than this: it fails (EFBIG, for root too).
        withFileSizeLimit(ulong(handWritten.size()), [&] { p = start(&w); });
        QVERIFY(!w.isEmpty());
        x->enterRow(w, 0, "Taro");
        QCOMPARE(x->copyRow(w, 0), QStringLiteral("Taro")); // taken before the signal
        ::kill(pid_t(p->processId()), SIGTERM);
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(x->settings(), handWritten);
        QCOMPARE(lstatOf(x->settingsPath()).st_ino, before.st_ino);
        QCOMPARE(QDir(x->program().dir()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 QStringList({"Pirum.ini", "pirum", "postal-codes.dat"}));
    }

    void killedSaveLeavesOldOrNewFile() {
        // A large history makes the save take a while.
        QByteArray old =
            "[Form]\r\nPosition.X=198\r\nPosition.Y=109\r\n[Etc]\r\nEtc.Count=20000\r\n";
        for (int i = 0; i < 20000; ++i)
            old += "Etc." + QByteArray::number(i) + "=value " + QByteArray::number(i) + "\r\n";
        QFile f(x->settingsPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
        f.close();

        // The new file: what one uninterrupted close writes.
        QString w;
        QProcess* p = start(&w);
        QVERIFY(!w.isEmpty());
        x->key(w, "alt+F4");
        QVERIFY(p->waitForFinished(20000));
        const QByteArray saved = file();
        QVERIFY(saved.size() > old.size());

        QRandomGenerator rng(testSeed());
        int oldSeen = 0, newSeen = 0;
        for (int round = 0; round < 8; ++round) {
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(old);
            f.close();
            p = start(&w);
            QVERIFY(!w.isEmpty());
            x->key(w, "alt+F4");
            QTest::qWait(int(rng.bounded(120)));
            if (p->processId() > 0)
                ::kill(pid_t(p->processId()), SIGKILL); // 0 would be our own group
            p->waitForFinished(5000);
            const QByteArray now = file();
            QVERIFY2(now == old || now == saved,
                     "the settings file is neither the old nor the new one");
            (now == old ? oldSeen : newSeen)++;
        }
        qInfo("old file kept %d times, new file written %d times", oldSeen, newSeen);
    }
};

QTEST_GUILESS_MAIN(SettingsE2E)
#include "test_settings_e2e.moc"
