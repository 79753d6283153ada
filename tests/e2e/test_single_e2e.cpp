// One running copy: a second start of the real program ends at once, writes
// nothing and brings the first copy forward.
#include "support/ProgramSession.h"
#include "support/RootWatch.h"

#include <QDir>
#include <QtTest>
#include <csignal>
#include <sys/stat.h>

class SingleE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<ProgramSession> x;

    // Another start, not waited for.
    QProcess* startAnother() { return x->startProgram(x->program()); }

private slots:
    void init() {
        x = std::make_unique<ProgramSession>(
            ProgramSession::Options{.windowManager = true, .tray = true});
        QVERIFY2(x->ok(), x->problem());
    }
    void cleanup() { x.reset(); }

    void secondStartEndsAndBringsFirstForward() {
        QVERIFY2(x->startPirum(), x->problem());
        QProcess* first = x->pirum;
        const QString window = x->window;
        // Something to keep: a settings file the second start must not touch.
        x->enterRow(window, 0, "kept");
        x->clickLabel(window, 0);
        x->key(window, "alt+F4");
        QVERIFY(first->waitForFinished(10000));
        const QByteArray saved = [&] {
            QFile f(x->settingsPath());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        QVERIFY2(x->startPirum(), x->problem());
        first = x->pirum;
        const QString firstWindow = x->window;
        // Another window takes the focus; the second start must give it back.
        x->start("xmessage", {"-title", "other", "-geometry", "+700+500", "another program"});
        const QString otherWindow = x->waitForWindow("other", 5000);
        QVERIFY(!otherWindow.isEmpty());
        x->run("xdotool", {"windowactivate", "--sync", otherWindow}, 5000);
        QVERIFY(XSession::waitFor([&] { return x->activeWindow() == otherWindow; }));

        QProcess* second = startAnother();
        QVERIFY2(second->waitForFinished(5000), "the second start did not end");
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY(XSession::waitFor([&] { return x->activeWindow() == firstWindow; }, 5000));
        QCOMPARE(x->windows("Pirum").size(), 1);
        QFile f(x->settingsPath());
        QVERIFY(!saved.isEmpty() ? f.open(QIODevice::ReadOnly) : true);
        if (!saved.isEmpty()) QCOMPARE(f.readAll(), saved);
    }

    // Hidden in the notification area, the first copy comes back and forward:
    // otherwise the user sees nothing happen.
    void secondStartShowsTheWindowHiddenInTheTray() {
        QVERIFY2(x->startPirum(), x->problem());
        QProcess* first = x->pirum;
        const QString window = x->window;
        QVERIFY2(XSession::waitFor([&] { return !x->trayIcon().isEmpty(); }), "no tray icon");
        x->clickLabel(window, 0);
        x->key(window, "ctrl+t");
        QVERIFY(XSession::waitFor([&] { return !x->isViewable(window); }));

        QProcess* second = startAnother();
        QVERIFY2(second->waitForFinished(5000), "the second start did not end");
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY2(XSession::waitFor([&] { return x->isViewable(window); }, 5000),
                 "the window stays hidden");
        QVERIFY(XSession::waitFor([&] { return x->activeWindow() == window; }, 5000));
    }

    // Nothing of the second start shows, not even for an instant, and the
    // launcher that started it learns that the start is over.
    void secondStartShowsNothingAndEndsItsLaunch_data() {
        QTest::addColumn<QString>("launchId");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("no launcher") << QString() << QByteArray();
        QTest::newRow("launch id") << "menu-1234-host-pirum-7_TIME4711"
                                   << QByteArray("remove: ID=menu-1234-host-pirum-7_TIME4711");
        QTest::newRow("id with quote and backslash")
            << "a\"b\\c" << QByteArray("remove: ID=\"a\\\"b\\\\c\"");
    }
    void secondStartShowsNothingAndEndsItsLaunch() {
        QFETCH(QString, launchId);
        QFETCH(QByteArray, message);
        // No window manager or tray host: nothing else makes windows meanwhile.
        x.reset();
        x = std::make_unique<ProgramSession>();
        QVERIFY2(x->startPirum(), x->problem());
        QProcess* first = x->pirum;
        const QString window = x->window;
        // The first copy may still be making windows of its own: they count not.
        RootWatch watch(x->display());
        QVERIFY(watch.ok());

        QProcessEnvironment env = x->env();
        if (!launchId.isEmpty()) env.insert(QStringLiteral("DESKTOP_STARTUP_ID"), launchId);
        QProcess* second = x->startProgram(x->program(), env);
        QVERIFY2(second->waitForFinished(5000), "the second start did not end");
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);
        // The start took its round trip before it ended: all it sent is in.
        watch.poll();
        // The launch message comes from a window of its own, never mapped.
        QCOMPARE(watch.windowsCreatedExcept(window.toUInt()), message.isEmpty() ? 0 : 1);
        QCOMPARE(watch.startupMessages(),
                 message.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{message});
    }

    void secondStartLeavesAHandWrittenFileAlone() {
        // Laid out by hand as Pirum never writes it: comments, blank lines,
        // LF line ends, its own order, a key Pirum does not know.
        const QByteArray handWritten =
            "; my entries\n\n[Address]\nPost.0=123-4567\nPost.Count=1\n\n"
            "[Name]\nJPName.Count=1\nJPName.0=Taro\nNickname=tt\n";
        writeFile(x->settingsPath(), handWritten);
        const struct stat before = lstatOf(x->settingsPath());
        QVERIFY2(x->startPirum(), x->problem());
        QProcess* first = x->pirum;
        const QString window = x->window;
        // The first copy's own files: its mark and its socket.
        const QString runtime = x->env().value("XDG_RUNTIME_DIR");
        auto marks = [&] {
            QStringList out;
            for (const QFileInfo& f :
                 QDir(runtime).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
                out << f.fileName() + u' ' + QString::number(lstatOf(f.filePath()).st_ino);
            return out;
        };
        const QStringList marksBefore = marks();
        QVERIFY(!marksBefore.isEmpty());

        QProcess* second = startAnother();
        QVERIFY2(second->waitForFinished(10000), "the second start did not end");
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(x->settings(), handWritten);
        QCOMPARE(lstatOf(x->settingsPath()).st_ino, before.st_ino);
        QCOMPARE(marks(), marksBefore);
        QCOMPARE(QDir(x->program().dir()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 QStringList({"Pirum.ini", "pirum", "postal-codes.dat"}));
    }

    void eightStartsAtOnceLeaveOne() {
        std::vector<QProcess*> starts;
        for (int i = 0; i < 8; ++i)
            starts.push_back(startAnother());
        QVERIFY(XSession::waitFor(
            [&] {
                int running = 0;
                for (QProcess* p : starts)
                    running += p->state() == QProcess::Running;
                return running == 1;
            },
            20000));
        // The others have ended; the one left is the first copy: it shows
        // its window and a later start ends at once.
        QVERIFY(!x->waitForWindow("Pirum").isEmpty());
        QProcess* later = startAnother();
        QVERIFY2(later->waitForFinished(10000), "a later start did not end");
        QCOMPARE(std::count_if(starts.begin(), starts.end(),
                               [](QProcess* p) { return p->state() == QProcess::Running; }),
                 1);
    }

    void killedFirstCopyDoesNotBlockTheNext() {
        QVERIFY2(x->startPirum(), x->problem());
        QProcess* first = x->pirum;
        QVERIFY(first->processId() > 0);
        ::kill(pid_t(first->processId()), SIGKILL);
        QVERIFY(first->waitForFinished(5000));
        QVERIFY(XSession::waitFor([&] { return x->windows("Pirum").isEmpty(); }));
        QVERIFY2(x->startPirum(), x->problem());
        QProcess* next = x->pirum;
        // The next is the first copy now: a start after it ends at once.
        QProcess* later = startAnother();
        QVERIFY2(later->waitForFinished(10000), "a later start did not end");
        QCOMPARE(next->state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(SingleE2E)
#include "test_single_e2e.moc"
