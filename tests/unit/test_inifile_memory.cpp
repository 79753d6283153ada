// A save takes no more memory than the load of the same file did: under the
// smallest address-space limit at which a large file loads, a save of it goes
// through too, in every encoding. Each try runs in a child of its own, with
// the limit (RLIMIT_AS) set above the address space it uses already.
#include "Platform/Profile/TIniFile.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <new>
#include <string>
#include <sys/resource.h>

namespace {

constexpr int values = 400000;                 // about 14 MiB in UTF-8, 19 MiB in UTF-16
constexpr qsizetype step = qsizetype(1) << 20; // how closely the limit is found

// The program's own lists, as a user's file holds them, in UTF-8: `first`
// is the first value.
QByteArray listsText(const QByteArray& first) {
    QByteArray text = "[Name]\r\nJPName.0=" + first + "\r\n";
    for (int i = 1; i < values; ++i)
        text += "JPName." + QByteArray::number(i) + "=見本 太郎 " + QByteArray::number(i) + "\r\n";
    return text + "[Post]\r\nPost.0=100-0001\r\n";
}

enum class Saved { Windows932, Utf8, Utf16LE, Utf16BE, Utf16LEWithoutMark };

QByteArray inEncoding(Saved saved, const QByteArray& utf8) {
    const QString text = QString::fromUtf8(utf8);
    switch (saved) {
    case Saved::Windows932:
        return Cp932::encode(text).value_or("<no Windows-932>");
    case Saved::Utf8:
        return "\xEF\xBB\xBF" + utf8;
    case Saved::Utf16LE:
    case Saved::Utf16BE:
    case Saved::Utf16LEWithoutMark: {
        const bool le = saved != Saved::Utf16BE;
        QByteArray out = saved == Saved::Utf16LEWithoutMark ? QByteArray()
                         : le                               ? QByteArray("\xFF\xFE")
                                                            : QByteArray("\xFE\xFF");
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            const char lo = char(u & 0xFF), hi = char(u >> 8);
            out += le ? lo : hi;
            out += le ? hi : lo;
        }
        return out;
    }
    }
    return {};
}

long vmSizeKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
    return -1;
}

// In a child whose address space may grow by `headroom` bytes: the file
// loaded and looked up, and then, when `save`, one value changed and saved.
// "loaded", "saved", or what went wrong.
QByteArray tryUnder(qsizetype headroom, const QByteArray& path, bool save) {
    return inChild([&]() -> QByteArray {
        const rlim_t limit = rlim_t(vmSizeKiB()) * 1024 + rlim_t(headroom);
        const struct rlimit lim { limit, limit };
        if (setrlimit(RLIMIT_AS, &lim) != 0) return "<no limit>";
        try {
            TIniFile ini(path);
            if (ini.ReadString("Name", "JPName.1", "") !=
                Cp932::encode(QStringLiteral("見本 太郎 1")))
                return "<not read>";
            if (ini.ReadString("Post", "Post.0", "") != "100-0001") return "<not read>";
            if (!save) return "loaded";
            ini.WriteString("Name", "JPName.0", *Cp932::encode(QStringLiteral("変更")));
            return "saved";
        } catch (const EIniWriteError& e) {
            return e.Message().toUtf8();
        } catch (const std::bad_alloc&) {
            return "<out of memory>";
        }
    });
}

} // namespace

class IniFileMemoryTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void saveFitsWhereLoadFits_data() {
        QTest::addColumn<Saved>("saved");
        QTest::newRow("Windows-932") << Saved::Windows932;
        QTest::newRow("UTF-8 with a mark") << Saved::Utf8;
        QTest::newRow("UTF-16LE with a mark") << Saved::Utf16LE;
        QTest::newRow("UTF-16BE with a mark") << Saved::Utf16BE;
        QTest::newRow("UTF-16LE without a mark") << Saved::Utf16LEWithoutMark;
    }
    void saveFitsWhereLoadFits() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer reserves more address space than any limit here");
#endif
        QFETCH(Saved, saved);
        const QString p = dir.filePath("Pirum.ini");
        writeFile(p, inEncoding(saved, listsText("見本 太郎 0")));
        const QByteArray path = QFile::encodeName(p);
        // The smallest headroom, to a step, in which the file loads.
        qsizetype fails = 0, loads = 8 * QFileInfo(p).size();
        QCOMPARE(tryUnder(loads, path, false), QByteArray("loaded"));
        while (loads - fails > step) {
            const qsizetype mid = (fails + loads) / 2;
            (tryUnder(mid, path, false) == "loaded" ? loads : fails) = mid;
        }
        QCOMPARE(tryUnder(loads, path, true), QByteArray("saved"));
        QCOMPARE(readFile(p), inEncoding(saved, listsText("変更")));
    }
};

QTEST_GUILESS_MAIN(IniFileMemoryTest)
#include "test_inifile_memory.moc"
