// A settings file that an editor saved as UTF-16, with a byte-order mark or
// without: the real program shows its values, saves a registered one, and
// the file stays UTF-16 of its byte order, with its mark or without; a large
// one saves in the memory its load took.
#include "support/ProgramSession.h"

#include <QtTest>

#include <csignal>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace {

// Hand-written, with a comment and a character Windows-932 has not.
const char* const userFile = "; メモ帳で「Unicode」として保存\r\n"
                             "[Name]\r\n"
                             "JPName.Count=1\r\n"
                             "JPName.0=𠮷野 太郎\r\n"
                             "[Address]\r\n"
                             "Address.Count=1\r\n"
                             "Address.0=東京都千代田区1-1\r\n";

// The file's text when it is in `encoding` after `mark`, and no other mark.
QString fileText(const QByteArray& file, const QByteArray& mark, const QByteArray& encoding) {
    if (!file.startsWith(mark)) return QStringLiteral("<no UTF-16 mark>");
    const QByteArray body = file.sliced(mark.size());
    if (body.startsWith("\xFF\xFE") || body.startsWith("\xFE\xFF"))
        return QStringLiteral("<a mark added>");
    return QString::fromUtf8(iconv(body, encoding.constData(), "UTF-8"));
}

} // namespace

class EncodingE2E : public QObject {
    Q_OBJECT

private slots:
    void utf16FileStaysUtf16_data() {
        QTest::addColumn<QByteArray>("mark");
        QTest::addColumn<QByteArray>("encoding");
        QTest::newRow("UTF-16LE with its mark") << QByteArray("\xFF\xFE") << QByteArray("UTF-16LE");
        QTest::newRow("UTF-16LE without a mark") << QByteArray() << QByteArray("UTF-16LE");
        QTest::newRow("UTF-16BE without a mark") << QByteArray() << QByteArray("UTF-16BE");
    }
    void utf16FileStaysUtf16() {
        QFETCH(QByteArray, mark);
        QFETCH(QByteArray, encoding);
        ProgramSession x(ProgramSession::Options{
            .windowManager = true,
            .tray = true,
            .settings = mark + iconv(userFile, "UTF-8", encoding.constData())});
        QVERIFY2(x.startPirum(), x.problem());
        const QString w = x.window;
        QCOMPARE(x.copyRow(w, 0), QString::fromUtf8("𠮷野 太郎"));
        QCOMPARE(x.copyRow(w, 4), QString::fromUtf8("東京都千代田区1-1"));
        // A value only Unicode holds is taken while the file is Unicode, and
        // saved a moment later.
        const QString typed = QString::fromUtf8("𠮷田 😀");
        x.enterRow(w, 9, typed);
        QString saved;
        XSession::waitFor(
            [&] { return (saved = fileText(x.settings(), mark, encoding)).contains("JobName.0"); });
        const QList<QByteArray> entries = entriesOf(saved.toUtf8());
        QVERIFY2(entries.contains("[Job] JobName.0=" + typed.toUtf8()), saved.toUtf8());
        QVERIFY(entries.contains("[Job] JobName.Count=1"));
        QVERIFY(entries.contains("[Address] Address.0=東京都千代田区1-1"));
        // The lines the save leaves alone, as they were; every line in CR LF.
        const QString original = QString::fromUtf8(userFile);
        QVERIFY2(saved.startsWith(original.first(original.indexOf("[Address]"))), saved.toUtf8());
        QVERIFY(saved.contains("Address.0=東京都千代田区1-1\r\n"));
        QCOMPARE(saved.count("\r\n"), saved.count('\n'));
        QCOMPARE(x.copyRow(w, 9), typed);
    }

    // A large UTF-16 file: once it is loaded, the program's address space may
    // grow only a little past the peak that the load took, and the save at
    // the end request still goes through, with what was registered since.
    void largeFileSavesWhereItLoaded() {
        QByteArray text = "[Name]\r\nJPName.Count=1\r\nJPName.0=山田\r\n[Memo]\r\n";
        for (int i = 0; text.size() < (12 << 20); ++i)
            text +=
                "Memo." + QByteArray::number(i) + "=見本 太郎 " + QByteArray::number(i) + "\r\n";
        const QByteArray le("\xFF\xFE");
        ProgramSession x(
            ProgramSession::Options{.windowManager = true,
                                    .tray = true,
                                    .settings = le + iconv(text, "UTF-8", "UTF-16LE")});
        QVERIFY2(x.startPirum(), x.problem());
        const QString w = x.window;
        QCOMPARE(x.copyRow(w, 0), QStringLiteral("山田"));
        const auto pid = pid_t(x.pirum->processId());
        long peakKiB = -1;
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmPeak:", 0) == 0) peakKiB = std::stol(line.substr(7));
        QVERIFY(peakKiB > 0);
        // Room for what a save converts at a time, and a thread's stack; a
        // copy of the file (24 MiB) would not fit.
        const rlim_t limit = rlim_t(peakKiB) * 1024 + (16 << 20);
        const struct rlimit lim { limit, limit };
        QCOMPARE(::prlimit(pid, RLIMIT_AS, &lim, nullptr), 0);
        const QString typed = QString::fromUtf8("会社員");
        x.enterRow(w, 9, typed);
        QCOMPARE(x.copyRow(w, 9), typed); // taken before the signal
        ::kill(pid, SIGTERM);
        QVERIFY(x.pirum->waitForFinished(15000));
        QCOMPARE(x.pirum->exitStatus(), QProcess::NormalExit);
        const QString saved = fileText(x.settings(), le, "UTF-16LE");
        QVERIFY2(saved.contains("\r\nJobName.0=" + typed + "\r\n"), saved.left(200).toUtf8());
        QVERIFY(saved.contains(QStringLiteral("\r\nMemo.1000=見本 太郎 1000\r\n")));
    }
};

QTEST_GUILESS_MAIN(EncodingE2E)
#include "test_encoding_e2e.moc"
