// Peak memory of reading a settings file, against the file's size and the
// goal of at most four times it, and of a save after it, which must not need
// more than the load did, for the shapes that cost most per byte:
// blank lines, lines that mean nothing, one key again and again, short keys
// of one section, a section header per line, and the program's own lists. Each load runs in a child
// of its own, which reports the growth of its peak resident memory (VmHWM). A file over the size
// limit is refused before anything is read. Usage: pirummemory [--mib N] [--out FILE]   (N: file
// size, 48 by default)
#include "Platform/Profile/TIniFile.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long peakKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// How a file was saved: as its bytes, or as Unicode after a byte-order mark.
enum class Saved { Bytes, Utf8, Utf16 };

// Writes `size` bytes made of `line(i)` for i = 0, 1, ..., saved as said.
void writeShape(const QString& path, qsizetype size, const std::function<QByteArray(long)>& line,
                Saved saved) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray chunk;
    qsizetype written = 0;
    if (saved == Saved::Utf8) written = f.write("\xEF\xBB\xBF", 3);
    if (saved == Saved::Utf16) written = f.write("\xFF\xFE", 2);
    const bool utf16 = saved == Saved::Utf16;
    for (long i = 0; written < size; ++i) {
        if (utf16) {
            const QString text = QString::fromUtf8(line(i));
            chunk.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        } else {
            chunk += line(i);
        }
        if (chunk.size() > (1 << 20) || written + chunk.size() >= size) {
            const qsizetype n = std::min(chunk.size(), size - written);
            f.write(chunk.constData(), n);
            written += n;
            chunk.clear();
        }
    }
}

// Peak memory growth in KiB of one load in a child, and of the load and
// then a save of one changed value; -1 where it could not be measured.
struct Growth {
    long load = -1, save = -1;
};
Growth loadAndSaveGrowth(const QString& path) {
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        const long before = peakKiB();
        Growth growth;
        TIniFile ini(QFile::encodeName(path));
        // The program's own section, and a key missing from the file's first
        // one: a section looked up is split into lines and its keys indexed.
        (void)ini.ReadString("Name", "JPName.0", "");
        (void)ini.ReadString("A", "JPName.0", "");
        growth.load = peakKiB() - before;
        try {
            ini.WriteString("Name", "JPName.0", "x");
            growth.save = peakKiB() - before;
        } catch (const EIniWriteError&) { // a file refused at start is not replaced
        }
        (void)!write(out[1], &growth, sizeof growth);
        _exit(0);
    }
    close(out[1]);
    Growth growth;
    if (read(out[0], &growth, sizeof growth) != sizeof growth) growth = {};
    close(out[0]);
    waitpid(pid, nullptr, 0);
    return growth;
}

} // namespace

int main(int argc, char** argv) {
    long mib = 48;
    std::string outFile;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--mib") && i + 1 < argc) mib = std::atol(argv[++i]);
        if (!std::strcmp(argv[i], "--out") && i + 1 < argc) outFile = argv[++i];
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Pirum.ini"));
    const qsizetype size = qsizetype(mib) << 20;
    struct Shape {
        const char* name;
        std::function<QByteArray(long)> line;
        qsizetype size;
        Saved saved = Saved::Bytes;
    };
    const auto distinctKeys = [](long i) {
        return i ? QByteArray::number(qlonglong(i), 36) + "=\n" : QByteArray("[A]\n");
    };
    const auto programLists = [](long i) {
        return i ? "JPName." + QByteArray::number(qlonglong(i)) + "=見本 太郎 " +
                       QByteArray::number(qlonglong(i)) + "\r\n"
                 : QByteArray("[Name]\r\n");
    };
    const Shape shapes[] = {
        {"blank lines (LF)", [](long) { return QByteArray("\n"); }, size},
        {"lines that mean nothing", [](long) { return QByteArray("; x\r\n"); }, size},
        {"one key, again and again",
         [](long i) { return i ? QByteArray("k=\n") : QByteArray("[A]\n"); }, size},
        {"distinct short keys", distinctKeys, size},
        {"a section header per line",
         [](long i) { return "[" + QByteArray::number(qlonglong(i), 36) + "]\n"; }, size},
        {"the program's lists", programLists, size},
        {"UTF-8 with a mark: distinct short keys", distinctKeys, size, Saved::Utf8},
        {"UTF-8 with a mark: the program's lists", programLists, size, Saved::Utf8},
        {"UTF-16 (saved as Unicode): distinct short keys", distinctKeys, size, Saved::Utf16},
        {"UTF-16 (saved as Unicode): the program's lists", programLists, size, Saved::Utf16},
        {"just over the size limit (refused)", [](long) { return QByteArray("\n"); },
         TIniFile::MaxFileSize + 1},
    };
    std::ostringstream md;
    md << "### Settings file: peak memory of a load, and of a save after it, against the file's "
          "size\n\n"
       << "| file (" << mib
       << " MiB unless said) | load: peak memory growth | × file size | goal | result "
          "| with a save: peak growth | goal | result |\n"
       << "|---|---:|---:|---|---|---:|---|---|\n";
    for (const Shape& s : shapes) {
        writeShape(path, s.size, s.line, s.saved);
        const Growth kib = loadAndSaveGrowth(path);
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.1f", double(kib.load) * 1024 / double(s.size));
        const bool met = double(kib.load) * 1024 <= 4 * double(s.size);
        md << "| " << s.name << " | " << kib.load / 1024 << " MiB | " << ratio << " | ≤ 4× | "
           << (met ? "met" : "**missed**") << " | ";
        // A save's pieces are small: it may add a little to the load's peak, never a
        // copy of the file.
        if (kib.save < 0)
            md << "no save (refused) | | |\n";
        else
            md << kib.save / 1024 << " MiB | ≤ the load's + 1 MiB | "
               << (kib.save <= kib.load + 1024 ? "met" : "**missed**") << " |\n";
        QFile::remove(path);
    }
    std::fputs(md.str().c_str(), stdout);
    if (!outFile.empty()) std::ofstream(outFile) << md.str();
    return 0;
}
