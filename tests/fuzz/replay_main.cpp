// Runs a fuzz target without libFuzzer: every file of the stored corpus, then
// pseudo-random inputs from a fixed seed (or PIRUM_TEST_SEED).
// Usage: [--random N] [files or folders...]
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void run(const QByteArray& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()),
                           size_t(input.size()));
}

int replay(const QString& path) {
    int n = 0;
    if (QFileInfo(path).isDir()) {
        QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            n += replay(it.next());
        return n;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    run(f.readAll());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    long randomInputs = 10000;
    QStringList paths;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--random" && i + 1 < argc)
            randomInputs = std::atol(argv[++i]);
        else
            paths << QString::fromLocal8Bit(argv[i]);
    }
#ifdef PIRUM_FUZZ_CORPUS
    if (paths.isEmpty()) paths << QStringLiteral(PIRUM_FUZZ_CORPUS);
#endif
    int replayed = 0;
    for (const QString& p : paths)
        replayed += replay(p);

    // Mostly the bytes the file format and the operations care about.
    static const char interesting[] = "[]= \t\r\n\"'aAkK.0123456789$x-\x82\xa2\xa3\x83\x5d\x5c";
    std::mt19937_64 rng(testSeed(20240601));
    for (long i = 0; i < randomInputs; ++i) {
        QByteArray input(int(rng() % 1024), Qt::Uninitialized);
        for (char& c : input)
            c = rng() % 10 < 7 ? interesting[rng() % (sizeof interesting - 1)] : char(rng());
        run(input);
    }
    std::printf("%d stored and %ld random inputs ran\n", replayed, randomInputs);
    return 0;
}
