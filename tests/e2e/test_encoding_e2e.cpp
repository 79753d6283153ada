// A settings file that an editor saved as UTF-16: the real program shows its
// values, saves a registered one, and the file stays UTF-16.
#include "support/ProgramSession.h"

#include <QtTest>

namespace {

// Hand-written, with a comment and a character Windows-932 has not.
const char* const userFile = "; メモ帳で「Unicode」として保存\r\n"
                             "[Name]\r\n"
                             "JPName.Count=1\r\n"
                             "JPName.0=𠮷野 太郎\r\n"
                             "[Address]\r\n"
                             "Address.Count=1\r\n"
                             "Address.0=東京都千代田区1-1\r\n";

const QByteArray mark("\xFF\xFE");

QString fileText(const QByteArray& file) {
    if (!file.startsWith(mark)) return QStringLiteral("<no UTF-16 mark>");
    return QString::fromUtf8(iconv(file.sliced(mark.size()), "UTF-16LE", "UTF-8"));
}

} // namespace

class EncodingE2E : public QObject {
    Q_OBJECT

private slots:
    void utf16FileStaysUtf16() {
        ProgramSession x(
            ProgramSession::Options{.windowManager = true,
                                    .tray = true,
                                    .settings = mark + iconv(userFile, "UTF-8", "UTF-16LE")});
        QVERIFY2(x.startPirum(), x.problem());
        const QString w = x.window;
        QCOMPARE(x.copyRow(w, 0), QString::fromUtf8("𠮷野 太郎"));
        QCOMPARE(x.copyRow(w, 4), QString::fromUtf8("東京都千代田区1-1"));
        // A value only Unicode holds is taken while the file is Unicode, and
        // saved a moment later.
        const QString typed = QString::fromUtf8("𠮷田 😀");
        x.enterRow(w, 9, typed);
        QString saved;
        XSession::waitFor([&] { return (saved = fileText(x.settings())).contains("JobName.0"); });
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
};

QTEST_GUILESS_MAIN(EncodingE2E)
#include "test_encoding_e2e.moc"
