// The single-instance guard without XDG_RUNTIME_DIR, when another user has
// taken the shared name /tmp/pirum-<uid> first: the real program keeps its
// guard in the user's home, and says so when no private folder is left at all.
// The test runs in a /tmp of its own (a private mount), so the planted names
// touch nobody else's.
#include "support/ProgramSession.h"

#include <QDir>
#include <QtTest>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool privateTmp = false;
// The program's folder as it was before /tmp was replaced: the build tree
// may lie under /tmp.
QString programFolder;

QString sharedName() {
    return QStringLiteral("/tmp/pirum-%1").arg(::geteuid());
}

// Runs a shell command as another, unprivileged user.
int asOtherUser(const QString& command) {
    return runTool(QStringLiteral("setpriv"),
                   {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                    QStringLiteral("--clear-groups"), QStringLiteral("sh"), QStringLiteral("-c"),
                    command})
        .code;
}

} // namespace

class PrivateFolderE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<ProgramSession> x;

    // The session's environment without a runtime folder.
    QProcessEnvironment env(const QString& home) const {
        QProcessEnvironment e = x->env();
        e.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        e.remove(QStringLiteral("XDG_STATE_HOME"));
        e.insert(QStringLiteral("HOME"), home);
        return e;
    }
    bool isMainWindow(const QString& w) const {
        const QRect g = x->geometry(w);
        return g.width() == 393 && g.height() == 338;
    }

private slots:
    void initTestCase() {
        if (!privateTmp) QSKIP("needs root and a mount namespace for a private /tmp");
    }
    void init() {
        x = std::make_unique<ProgramSession>(ProgramSession::Options{
            .windowManager = true, .binary = programFolder + QStringLiteral("/pirum")});
        QVERIFY2(x->ok(), x->problem());
    }
    void cleanup() {
        x.reset();
        runTool(QStringLiteral("rm"),
                {QStringLiteral("-rf"), sharedName(), QStringLiteral("/tmp/elsewhere")});
    }

    void takenSharedNameKeepsTheGuard_data() {
        QTest::addColumn<QString>("plant"); // what the other user puts at /tmp/pirum-<uid>
        QTest::newRow("open folder") << "mkdir -m 0777 %1";
        QTest::newRow("the other user's private folder") << "mkdir -m 0700 %1";
        QTest::newRow("symlink to the other user's folder")
            << "mkdir -m 0777 /tmp/elsewhere && ln -s /tmp/elsewhere %1";
        QTest::newRow("file") << "touch %1";
    }
    void takenSharedNameKeepsTheGuard() {
        QFETCH(QString, plant);
        QCOMPARE(asOtherUser(plant.arg(sharedName())), 0);
        const struct stat planted = lstatOf(sharedName());
        QCOMPARE(planted.st_uid, uid_t(65534));

        QVERIFY2(x->startPirum(env(x->home())), x->problem());
        QProcess* first = x->pirum;
        QVERIFY(isMainWindow(x->window)); // no box: the guard is on
        // A loaded machine makes any start slow: wait for the second copy to
        // end or to show a window of its own, whichever comes.
        QProcess* second = x->startProgram(x->program(), env(x->home()));
        XSession::waitFor(
            [&] {
                return second->state() == QProcess::NotRunning ||
                       x->windows(QStringLiteral("Pirum")).size() > 1;
            },
            60000);
        QVERIFY2(second->state() == QProcess::NotRunning, "a second copy runs beside the first");
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(x->windows(QStringLiteral("Pirum")).size(), 1);

        // The guard lives in the user's home, private; the planted name is
        // left as the other user made it, with nothing of ours inside.
        const struct stat own = lstatOf(x->home() + QStringLiteral("/.cache/pirum"));
        QVERIFY(S_ISDIR(own.st_mode));
        QCOMPARE(own.st_uid, ::geteuid());
        QCOMPARE(own.st_mode & 07777, mode_t(0700));
        const struct stat after = lstatOf(sharedName());
        QCOMPARE(after.st_ino, planted.st_ino);
        QCOMPARE(after.st_uid, planted.st_uid);
        QCOMPARE(after.st_mode, planted.st_mode);
        for (const QString& folder : {sharedName(), QStringLiteral("/tmp/elsewhere")})
            QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList());
    }

    void noPrivateFolderAtAllStartsAndSaysSo() {
        QCOMPARE(asOtherUser(QStringLiteral("mkdir -m 0777 %1").arg(sharedName())), 0);
        // A home where no folder can be made.
        const QString home = x->home() + QStringLiteral("/not-a-folder");
        writeFile(home, "x");

        QVERIFY2(x->startPirum(env(home)), x->problem());
        QProcess* first = x->pirum;
        const QString box = x->window;
        QVERIFY2(!isMainWindow(box), "the program started without saying that its guard is off");
        x->key(box, QStringLiteral("Return"));
        QVERIFY(XSession::waitFor([&] {
            const QStringList w = x->windows(QStringLiteral("Pirum"));
            return w.size() == 1 && isMainWindow(w.first());
        }));
        QCOMPARE(first->state(), QProcess::Running);
    }
};

int main(int argc, char** argv) {
    // Open before the mount; the folder stays reachable through /proc.
    const QByteArray folder = QFileInfo(QStringLiteral(PIRUM_BINARY)).path().toLocal8Bit();
    const int folderFd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    programFolder = QStringLiteral("/proc/self/fd/%1").arg(folderFd);
    // Before any thread exists: a mount namespace of the test's own with a
    // fresh /tmp, inherited by everything it starts.
    privateTmp = folderFd >= 0 && ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                 ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                 ::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") == 0;
    QCoreApplication app(argc, argv);
    PrivateFolderE2E test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_privatefolder_e2e.moc"
