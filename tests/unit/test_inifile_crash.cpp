// A writer killed at random moments during large grouped saves leaves either
// the old or the new settings file, never a mix. The writer is this same
// program, started with --writer. Half of the kills are aimed into a save:
// the writer is stopped at random moments until it is caught between creating
// its temporary file and renaming it over the settings file, then killed. The
// temporary file it leaves shows where the kill landed.
#include "IniGT/TIniGT.h"
#include "Platform/Vcl/TApplication.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

constexpr int lists = 14;
constexpr int items = 2000;

// Generation g: every item of every list tagged with g, all values of one
// width, so that each generation has its own exact file.
void writeGeneration(TIniGT& ini, int g) {
    ini.BeginUpdate();
    for (int l = 0; l < lists; ++l) {
        TStringList values;
        for (int i = 0; i < items; ++i)
            values.Add(QByteArray("g") + QByteArray::number(g).rightJustified(6, '0') + '-' +
                       QByteArray::number(i).rightJustified(5, '0'));
        ini.WriteStrings("S" + QByteArray::number(l), "L" + QByteArray::number(l), values);
    }
    ini.EndUpdate();
}

int generationOf(const QByteArray& path) {
    TIniGT ini(nullptr);
    ini.SetFileName(path);
    const QByteArray v = ini.ReadString("S0", "L0.0", "");
    return v.startsWith('g') ? v.mid(1, 6).toInt() : -1;
}

// Saves generation after generation until killed (or once with --once).
int runWriter(const QByteArray& path, bool once) {
    TIniGT ini(nullptr);
    ini.SetFileName(path);
    int g = generationOf(path);
    std::printf("ready\n");
    std::fflush(stdout);
    do
        writeGeneration(ini, ++g);
    while (!once);
    return 0;
}

} // namespace

class IniFileCrashTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QByteArray gen0_;
    QHash<int, QByteArray> expected_;

    QString path() const { return dir_.filePath("Pirum.ini"); }

    // The temporary files of saves that never reached their rename: the
    // replace writes ".Pirum.ini.XXXXXX" beside the file.
    QStringList leftovers() const {
        return QDir(dir_.path()).entryList({".Pirum.ini.?*"}, QDir::Files | QDir::Hidden);
    }
    void removeLeftovers() {
        for (const QString& name : leftovers())
            QFile::remove(dir_.filePath(name));
    }

    // Stops the writer; true once it stands still.
    static bool stop(qint64 pid) {
        ::kill(pid_t(pid), SIGSTOP);
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
            const qsizetype at = stat.lastIndexOf(')');
            if (at > 0 && stat.mid(at + 2, 1) == "T") return true;
            QThread::usleep(100);
        }
        return false;
    }

    // Stops the writer at random moments until it is caught inside a save
    // (its temporary file made, not yet renamed) and kills it there. False
    // when it never was.
    bool killInsideASave(QProcess& writer, QRandomGenerator& random) {
        const qint64 pid = writer.processId();
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            if (!stop(pid)) return false;
            if (!leftovers().isEmpty()) {
                writer.kill();
                return true;
            }
            ::kill(pid_t(pid), SIGCONT);
            QThread::usleep(random.bounded(2000));
        }
        return false;
    }

    // The exact file of generation g, made the same way in a scratch file.
    const QByteArray& expectedFor(int g) {
        if (!expected_.contains(g)) {
            const QString scratch = dir_.filePath("scratch/expected.ini");
            QDir().mkpath(dir_.filePath("scratch"));
            writeFile(scratch, gen0_);
            TIniGT ini(nullptr);
            ini.SetFileName(QFile::encodeName(scratch));
            writeGeneration(ini, g);
            expected_.insert(g, readFile(scratch));
        }
        return expected_[g];
    }

    void startWriter(QProcess& p, bool once) {
        QStringList args{"--writer", path()};
        if (once) args << "--once";
        p.start(QCoreApplication::applicationFilePath(), args);
        QVERIFY(p.waitForStarted());
        while (!p.canReadLine())
            QVERIFY(p.waitForReadyRead(60000));
        QCOMPARE(p.readLine(), QByteArray("ready\n"));
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        TIniGT ini(nullptr);
        ini.SetFileName(QFile::encodeName(path()));
        writeGeneration(ini, 0);
        gen0_ = readFile(path());
        QVERIFY(gen0_.size() > 500000);
        QCOMPARE(expectedFor(0), gen0_);
    }

    void killedWriterLeavesOldOrNewFile() {
        QRandomGenerator random(testSeed());
        // One save's duration, to spread the kills over several saves.
        QElapsedTimer timer;
        timer.start();
        expectedFor(1);
        const int span = int(std::max<qint64>(timer.elapsed(), 5)) * 4;

        QSet<int> seen;
        int insideSaves = 0, atRandomInside = 0;
        constexpr int rounds = 40;
        for (int round = 0; round < rounds; ++round) {
            QProcess writer;
            startWriter(writer, false);
            if (QTest::currentTestFailed()) return;
            QThread::usleep(random.bounded(span * 1000));
            const bool aimed = round % 2;
            if (aimed)
                QVERIFY2(
                    killInsideASave(writer, random),
                    qPrintable(QStringLiteral("round %1: never caught inside a save").arg(round)));
            else
                writer.kill();
            QVERIFY(writer.waitForFinished(60000));
            if (!leftovers().isEmpty()) {
                ++insideSaves;
                atRandomInside += !aimed;
                removeLeftovers();
            }
            const QByteArray now = readFile(path());
            const int g = generationOf(QFile::encodeName(path()));
            QVERIFY2(g >= 0, qPrintable(QStringLiteral("round %1: no generation").arg(round)));
            QVERIFY2(
                now == expectedFor(g),
                qPrintable(QStringLiteral("round %1: file is no whole generation").arg(round)));
            seen << g;
        }
        qInfo("%lld generations seen; %d of %d kills inside a save (%d of the %d at random)",
              qint64(seen.size()), insideSaves, rounds, atRandomInside, rounds / 2);
        // The aimed kills all land inside a save.
        QVERIFY(insideSaves >= rounds / 2);

        // Left alone, the writer finishes its save.
        const int before = generationOf(QFile::encodeName(path()));
        QProcess writer;
        startWriter(writer, true);
        if (QTest::currentTestFailed()) return;
        QVERIFY(writer.waitForFinished(60000));
        QCOMPARE(writer.exitCode(), 0);
        QCOMPARE(readFile(path()), expectedFor(before + 1));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TApplication application;
    if (argc >= 3 && std::strcmp(argv[1], "--writer") == 0)
        return runWriter(argv[2], argc >= 4 && std::strcmp(argv[3], "--once") == 0);
    IniFileCrashTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_inifile_crash.moc"
