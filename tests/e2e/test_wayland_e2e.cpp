// The real program in a Wayland session: GNOME's compositor, headless, with
// XWayland. Started as a desktop starts it, the program runs on XWayland,
// stays on top and opens where it was; run natively, it leaves the stored
// position alone, since there it cannot know it.
#include "support/ProgramSession.h"
#include "support/WaylandSession.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

namespace {

// A settings file the program would never write this way: a comment, and
// a blank after the "=" of the position.
const QByteArray HandWritten = "; kept by hand\r\n[Form]\r\nPosition.X= 321\r\nPosition.Y=234\r\n"
                               "[Name]\r\nJPName.Count=1\r\nJPName.0=" +
                               sjis("見本") + "\r\n";

constexpr quint32 AltL = 0xffe9, F4 = 0xffc1;

} // namespace

class WaylandE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<WaylandSession> session;
    std::unique_ptr<ProgramCopy> program;

    void startSession() {
        session = std::make_unique<WaylandSession>();
        QVERIFY2(session->ok(), qPrintable(session->log()));
    }

private slots:
    void initTestCase() { adoptOrphans(); }
    void init() {
        program = std::make_unique<ProgramCopy>(PIRUM_BINARY);
        writeFile(program->file("Pirum.ini"), HandWritten);
    }
    void cleanup() {
        session.reset();  // ends the compositor, XWayland, the bus and the program
        endDescendants(); // and whatever the program started
        program.reset();
    }

    void startsOnXWaylandOnTopWhereItWas() {
        startSession();
        if (QTest::currentTestFailed()) return;
        session->start(program->exe(), session->env());
        const QString window = session->waitForXWindow("^Pirum$");
        QVERIFY2(!window.isEmpty(), "no X window: the program did not start on XWayland");
        QVERIFY(XSession::waitFor([&] {
            return session->run("xprop", {"-id", window, "_NET_WM_STATE"})
                .contains("_NET_WM_STATE_ABOVE");
        }));
        // The frame's corner, where the stored position puts it.
        QPoint frame;
        QVERIFY(XSession::waitFor([&] {
            const QString info = session->run("xwininfo", {"-id", window});
            auto field = [&](const char* name) {
                const qsizetype at = info.indexOf(QLatin1String(name));
                return at < 0 ? -1
                              : info.mid(at + qstrlen(name)).section(u'\n', 0, 0).trimmed().toInt();
            };
            const QStringList extents = session->run("xprop", {"-id", window, "_NET_FRAME_EXTENTS"})
                                            .section(u'=', 1)
                                            .split(u',');
            if (extents.size() != 4) return false;
            frame = QPoint(field("Absolute upper-left X:") - extents[0].trimmed().toInt(),
                           field("Absolute upper-left Y:") - extents[2].trimmed().toInt());
            return frame == QPoint(321, 234);
        }));
        QCOMPARE(frame, QPoint(321, 234));
    }

    void nativeWaylandLeavesTheStoredPosition() {
        startSession();
        if (QTest::currentTestFailed()) return;
        QProcessEnvironment env = session->env();
        env.insert("QT_QPA_PLATFORM", "wayland");
        // Keys pressed before the window is shown count as the user's later
        // activity, and the compositor then keeps the focus from the new
        // window: the first press waits until the protocol's log says that
        // the window took its first configuration.
        env.insert("WAYLAND_DEBUG", "client");
        QProcess* pirum = session->start(program->exe(), env, true);
        QByteArray said;
        QVERIFY2(XSession::waitFor(
                     [&] {
                         said += pirum->readAllStandardError();
                         return said.contains(".ack_configure(");
                     },
                     30000),
                 "the window was never shown");
        // Alt+F4 at the compositor's keyboard until the window closes and the
        // program ends.
        bool pressed = true;
        QVERIFY2(XSession::waitFor(
                     [&] {
                         pressed = session->pressKeys({AltL, F4});
                         const bool ended = !pressed || pirum->state() == QProcess::NotRunning ||
                                            pirum->waitForFinished(1000);
                         said += pirum->readAllStandardError();
                         return ended;
                     },
                     30000),
                 QString::fromLatin1(said).contains(
                     QRegularExpression(QStringLiteral("wl_keyboard@\\d+\\.enter\\(")))
                     ? "the program did not close; its window had the keyboard"
                     : "the program did not close; its window never had the keyboard");
        QVERIFY2(pressed, "the compositor took no keys");
        QCOMPARE(pirum->exitStatus(), QProcess::NormalExit);
        QCOMPARE(pirum->exitCode(), 0);
        const QByteArray saved = readFile(program->file("Pirum.ini"));
        // The close saved (the rows it adds), and the position lines stayed byte for byte.
        QVERIFY2(saved.contains("KNName.Count=0"), saved.constData());
        QVERIFY2(saved.startsWith(HandWritten.left(HandWritten.indexOf("[Name]"))),
                 saved.constData());
    }

    // Run natively, the compositor crashes under the program: the Wayland
    // plugin's message of the lost connection leads to the save before the
    // end, as the X server's does.
    void lostCompositorEndsOnlyAfterTheSave() {
        startSession();
        if (QTest::currentTestFailed()) return;
        QProcessEnvironment env = session->env();
        env.insert("QT_QPA_PLATFORM", "wayland");
        QProcess* pirum = session->start(program->exe(), env);
        // Holding the mark of a running copy once its socket is there (a
        // second start before that would be a first one too) ...
        const QString runtime = env.value("XDG_RUNTIME_DIR");
        QVERIFY(XSession::waitFor(
            [&] {
                QDirIterator it(runtime, {"*.sock"}, QDir::System | QDir::Hidden,
                                QDirIterator::Subdirectories);
                return it.hasNext();
            },
            30000));
        // ... and running its event loop once it answers a second start.
        QVERIFY2(XSession::waitFor(
                     [&] {
                         QProcess* second = session->start(program->exe(), env);
                         return second->waitForFinished(10000) &&
                                second->exitStatus() == QProcess::NormalExit &&
                                second->exitCode() == 0 && pirum->state() == QProcess::Running;
                     },
                     30000),
                 "the program did not answer a second start");
        QCOMPARE(readFile(program->file("Pirum.ini")), HandWritten); // nothing saved yet
        QVERIFY(session->killCompositor());
        QVERIFY(pirum->waitForFinished(10000));
        const QByteArray saved = readFile(program->file("Pirum.ini"));
        // The save a close makes (the rows it adds), the hand-written lines kept.
        QVERIFY2(saved.contains("KNName.Count=0"), saved.constData());
        QVERIFY2(saved.startsWith(HandWritten.left(HandWritten.indexOf("[Name]"))),
                 saved.constData());
    }

    // Through XWayland, a click on a label leaves the focus in the X11
    // window that had it, which then gets the paste.
    void labelClickKeepsTheFocusUnderTheCompositor() {
        writeFile(program->file("Pirum.ini"),
                  "[Form]\r\nPosition.X=100\r\nPosition.Y=100\r\n[Name]\r\nJPName.Count=1\r\n"
                  "JPName.0=x\r\n[Options]\r\nPasteOnClick=1\r\n");
        startSession();
        if (QTest::currentTestFailed()) return;
        QProcessEnvironment env = session->env();
        env.insert("QT_LOGGING_RULES", "pirum.paste=true");
        auto start = [&](const QString& command, const QStringList& args) {
            auto* p = new QProcess(this); // ended with the session
            p->setProcessEnvironment(env);
            p->setStandardOutputFile(QProcess::nullDevice());
            p->start(command, args);
            return p;
        };
        QProcess* pirum = start(program->exe(), {});
        start("xmessage", {"-geometry", "300x150+800+500", "-title", "other", "another program"});
        const QString window = session->waitForXWindow("^Pirum$");
        const QString other = session->waitForXWindow("^other$");
        QVERIFY(!window.isEmpty());
        QVERIFY(!other.isEmpty());
        auto active = [&] {
            return session->run("xprop", {"-root", "_NET_ACTIVE_WINDOW"}).section('#', 1).trimmed();
        };
        auto hex = [](const QString& w) { return "0x" + QString::number(w.toULongLong(), 16); };
        auto origin = [&](const QString& w) {
            const QString info = session->run("xwininfo", {"-id", w});
            auto field = [&](const char* name) {
                return info.section(name, 1).section('\n', 0, 0).trimmed().toInt();
            };
            return QPoint(field("Absolute upper-left X:"), field("Absolute upper-left Y:"));
        };
        QString said;
        auto saidSoFar = [&] { return said += QString::fromUtf8(pirum->readAllStandardError()); };

        // Pressed once the compositor has the pointer over the window: a
        // press before that goes where the pointer was.
        QVERIFY(session->clickAt(origin(other) + QPoint(50, 20), [&] {
            return XSession::waitFor([&] {
                return session->run("xdotool", {"getmouselocation"})
                    .contains("window:" + other + u'\n');
            });
        }));
        QVERIFY(XSession::waitFor([&] { return active() == hex(other); }));
        // As a user's pointer comes to the labels before it clicks; the
        // window takes no focus by itself.
        QVERIFY(session->clickAt(origin(window) + QPoint(28, 12), [&] {
            return XSession::waitFor([&] {
                return session->run("xdotool", {"getmouselocation"})
                           .contains("window:" + window + u'\n') &&
                       session->run("xprop", {"-id", window, "WM_HINTS"})
                           .contains("input focus: False");
            });
        }));
        QVERIFY2(XSession::waitFor([&] { return saidSoFar().contains("pasted row 1"); }),
                 qPrintable(said));
        QCOMPARE(active(), hex(other));
    }

    void browserGetsNoPlatformChoice() {
        // The session's X server stands in for XWayland; the program is
        // started as a Wayland desktop starts it, and a stand-in for the URL
        // opener records the platform setting it inherits.
        ProgramSession x({.settings = HandWritten});
        QVERIFY2(x.ok(), x.problem());
        QTemporaryDir bin;
        const QString log = bin.filePath("opened.txt");
        writeFile(bin.filePath("xdg-open"),
                  QStringLiteral("#!/bin/sh\necho \"$1 [$QT_QPA_PLATFORM]\" >> '%1'\n")
                      .arg(log)
                      .toUtf8());
        QFile::setPermissions(bin.filePath("xdg-open"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = x.env();
        env.remove("QT_QPA_PLATFORM");
        env.insert("XDG_SESSION_TYPE", "wayland");
        env.insert("WAYLAND_DISPLAY", "no-such-compositor");
        env.insert("PATH", bin.path() + u':' + env.value("PATH"));
        QVERIFY2(x.startPirum(env), x.problem());
        x.clickLabel(x.window, 5, 3);
        QVERIFY(!x.waitForMenu({x.window}).isEmpty());
        x.key(QString(), "p b"); // the sweepstakes sites, the first link
        QVERIFY(XSession::waitFor([&] { return readFile(log).endsWith('\n'); }));
        QCOMPARE(readFile(log), QByteArray("https://www.chance.com/ []\n"));
    }
};

QTEST_GUILESS_MAIN(WaylandE2E)
#include "test_wayland_e2e.moc"
