// A writer killed at random moments during large grouped saves leaves either
// the old or the new settings file, never a mix. The writer is this same
// program, started with --writer.
#include "IniGT/TIniGT.h"
#include "Platform/Vcl/TApplication.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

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
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", seed);
        QRandomGenerator random(seed);
        // One save's duration, to spread the kills over several saves.
        QElapsedTimer timer;
        timer.start();
        expectedFor(1);
        const int span = int(std::max<qint64>(timer.elapsed(), 5)) * 4;

        QSet<int> seen;
        for (int round = 0; round < 40; ++round) {
            QProcess writer;
            startWriter(writer, false);
            if (QTest::currentTestFailed()) return;
            QThread::usleep(random.bounded(span * 1000));
            writer.kill();
            QVERIFY(writer.waitForFinished(60000));
            const QByteArray now = readFile(path());
            const int g = generationOf(QFile::encodeName(path()));
            QVERIFY2(g >= 0, qPrintable(QStringLiteral("round %1: no generation").arg(round)));
            QVERIFY2(
                now == expectedFor(g),
                qPrintable(QStringLiteral("round %1: file is no whole generation").arg(round)));
            seen << g;
        }
        qInfo("%lld generations seen", qint64(seen.size()));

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
