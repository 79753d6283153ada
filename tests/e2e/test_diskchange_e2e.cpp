// Another program rewrites the settings file while Pirum runs: an idle
// window shows what the file now holds without writing it, and a save after
// a change of Pirum's keeps the other program's values; where both changed
// the same list, the user is asked once.
#include "support/ProgramSession.h"

#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int EMailRow = 11;
constexpr int PhoneRow = 6;
constexpr int EtcRow = 13;

// As Pirum wrote it: the e-mail list empty.
const char* const pirumFile = "[Name]\r\n"
                              "JPName.Count=1\r\n"
                              "JPName.0=山田太郎\r\n"
                              "[Phone]\r\n"
                              "Phone.Count=0\r\n"
                              "[E-mail]\r\n"
                              "E-mail.Count=0\r\n"
                              "[Etc]\r\n"
                              "Etc.Count=0\r\n";

const QByteArray utf16Mark("\xFF\xFE");

QByteArray encoded(const QByteArray& cp932, bool utf16) {
    return utf16 ? utf16Mark + iconv(cp932, "CP932", "UTF-16LE") : cp932;
}

// The file replaced by another program: by a new file renamed over it, as
// most editors save, or written in place.
void rewrite(const QString& path, const QByteArray& bytes, bool byRename) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = byRename ? target + ".edit~" : target;
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    QCOMPARE(::close(fd), 0);
    if (byRename) QCOMPARE(::rename(temporary.constData(), target.constData()), 0);
}

// Lines of a list at or past its count ("[E-mail] E-mail.1=x" where the file
// says E-mail.Count=1), whatever their value.
QList<QByteArray> pastCounts(const QByteArray& file) {
    QMap<QByteArray, int> counts; // "[section] key" in lower case
    const QList<QByteArray> entries = entriesOf(file);
    for (const QByteArray& e : entries) {
        const qsizetype equals = e.indexOf('=');
        const QByteArray name = e.first(equals).trimmed().toLower();
        if (name.endsWith(".count"))
            counts[name.chopped(6)] = e.sliced(equals + 1).trimmed().toInt();
    }
    QList<QByteArray> past;
    for (const QByteArray& e : entries) {
        const QByteArray name = e.first(e.indexOf('=')).trimmed().toLower();
        const qsizetype dot = name.lastIndexOf('.');
        bool number = false;
        const int index = name.sliced(dot + 1).toInt(&number);
        if (number && counts.contains(name.first(dot)) && index >= counts[name.first(dot)])
            past << e;
    }
    return past;
}

} // namespace

class DiskChangeE2E : public QObject {
    Q_OBJECT
    std::unique_ptr<ProgramSession> x;

    bool start(const char* settings, bool utf16 = false) {
        x = std::make_unique<ProgramSession>(ProgramSession::Options{
            .windowManager = true, .tray = true, .settings = encoded(sjis(settings), utf16)});
        return x->ok() && x->startPirum();
    }
    // The file's text as Windows-932 bytes, whichever of the two it is in.
    QByteArray text() const {
        const QByteArray file = x->settings();
        if (!file.startsWith(utf16Mark)) return file;
        return iconv(file.sliced(utf16Mark.size()), "UTF-16LE", "CP932");
    }
    // Registers `value` in `row`, and holds the program before its save
    // comes; false when the save came first (a slow machine).
    bool changeAndHold(int row, const QString& value, const QByteArray& saved) {
        x->enterRow(x->window, row, value);
        const bool taken = x->copyRow(x->window, row) == value;
        ::kill(pid_t(x->pirum->processId()), SIGSTOP);
        return taken && !text().contains(saved);
    }
    void resume() { ::kill(pid_t(x->pirum->processId()), SIGCONT); }

private slots:
    void cleanup() {
        if (x && x->pirum) resume();
        x.reset();
    }

    // Nothing unsaved: the rows show the new file, and Pirum writes nothing.
    void idleWindowShowsTheFileAsItIsNow_data() {
        QTest::addColumn<bool>("byRename");
        QTest::newRow("renamed over") << true;
        QTest::newRow("written in place") << false;
    }
    void idleWindowShowsTheFileAsItIsNow() {
        QFETCH(bool, byRename);
        QVERIFY2(start(pirumFile), x ? x->problem() : "");
        QCOMPARE(x->copyRow(x->window, 0), QString::fromUtf8("山田太郎"));
        // Laid out by hand, as Pirum never writes it: LF lines, a comment,
        // blanks round "=", keys in other letter case and order.
        const QByteArray edited = sjis("; edited by hand\n"
                                       "[e-mail]\n"
                                       "e-mail.0 = hanako@example.jp\n"
                                       "E-MAIL.COUNT = 1\n"
                                       "[Name]\n"
                                       "JPName.Count=2\n"
                                       "JPName.0=山田花子\n"
                                       "JPName.1=山田太郎\n");
        rewrite(x->settingsPath(), edited, byRename);
        if (QTest::currentTestFailed()) return;
        const struct stat written = lstatOf(x->settingsPath());
        QVERIFY(XSession::waitFor(
            [&] { return x->copyRow(x->window, EMailRow) == "hanako@example.jp"; }, 20000));
        QCOMPARE(x->copyRow(x->window, 0), QString::fromUtf8("山田花子"));
        QCOMPARE(x->copyRow(x->window, PhoneRow), QString());
        // Longer than a save after a change would take: the file is still
        // the other program's.
        QTest::qWait(3 * 2000);
        QCOMPARE(x->settings(), edited);
        const struct stat now = lstatOf(x->settingsPath());
        QCOMPARE(now.st_ino, written.st_ino);
        QCOMPARE(now.st_mtim.tv_nsec, written.st_mtim.tv_nsec);
    }

    // A change of Pirum's not saved yet, the other program's value in
    // another row: the save writes both, and no line is past its count; a
    // Unicode file stays Unicode.
    void saveKeepsTheOtherProgramsValue_data() {
        QTest::addColumn<bool>("utf16");
        QTest::newRow("Windows-932") << false;
        QTest::newRow("UTF-16") << true;
    }
    void saveKeepsTheOtherProgramsValue() {
        QFETCH(bool, utf16);
        QVERIFY2(start(pirumFile, utf16), x ? x->problem() : "");
        if (!changeAndHold(PhoneRow, "03-1234-5678", "Phone.0="))
            QSKIP("saved before the program could be held (a slow machine)");
        QByteArray edited = sjis(pirumFile);
        edited.replace("E-mail.Count=0\r\n", "E-mail.Count=1\r\nE-mail.0=hanako@example.jp\r\n");
        rewrite(x->settingsPath(), encoded(edited, utf16), true);
        resume();
        QVERIFY(XSession::waitFor([&] { return text().contains("Phone.0="); }, 15000));
        QCOMPARE(x->settings().startsWith(utf16Mark), utf16);
        const QByteArray saved = text();
        QVERIFY2(saved.contains("[Phone]\r\nPhone.Count=1\r\nPhone.0=03-1234-5678\r\n"), saved);
        QVERIFY2(saved.contains("[E-mail]\r\nE-mail.Count=1\r\nE-mail.0=hanako@example.jp\r\n"),
                 saved);
        QVERIFY2(saved.startsWith(sjis("[Name]\r\nJPName.Count=1\r\nJPName.0=山田太郎\r\n")),
                 saved);
        QCOMPARE(pastCounts(saved), QList<QByteArray>());
        QCOMPARE(x->copyRow(x->window, EMailRow), QStringLiteral("hanako@example.jp"));
        QCOMPARE(x->copyRow(x->window, PhoneRow), QStringLiteral("03-1234-5678"));
    }

    // Both changed the e-mail and the free row's lists: one question for
    // both, and each answer keeps what it says; the other program's change
    // in another row stays either way.
    void bothChangedTheSameListAsksOnce_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QByteArray>("email");
        QTest::addColumn<QByteArray>("etc");
        QTest::addColumn<QString>("shown");
        QTest::newRow("keep mine")
            << "Return" << QByteArray("E-mail.Count=1\r\nE-mail.0=taro@example.jp\r\n")
            << QByteArray("[Etc]\r\nEtc.Count=1\r\nEtc.0=mine\r\n") << "taro@example.jp";
        QTest::newRow("keep the file's")
            << "alt+f"
            << QByteArray("E-mail.Count=2\r\nE-mail.0=hanako@example.jp\r\n"
                          "E-mail.1=old@example.jp\r\n")
            << QByteArray("[Etc]\r\nEtc.Count=1\r\nEtc.0=theirs\r\n") << "hanako@example.jp";
    }
    void bothChangedTheSameListAsksOnce() {
        QFETCH(QString, keys);
        QFETCH(QByteArray, email);
        QFETCH(QByteArray, etc);
        QFETCH(QString, shown);
        QVERIFY2(start(pirumFile), x ? x->problem() : "");
        const QStringList before = x->windows("Pirum");
        x->enterRow(x->window, EtcRow, "mine");
        if (!changeAndHold(EMailRow, "taro@example.jp", "E-mail.0="))
            QSKIP("saved before the program could be held (a slow machine)");
        QByteArray edited = sjis(pirumFile);
        edited.replace(sjis("JPName.0=山田太郎"), sjis("JPName.0=山田花子"));
        edited.replace("E-mail.Count=0\r\n", "E-mail.Count=2\r\nE-mail.0=hanako@example.jp\r\n"
                                             "E-mail.1=old@example.jp\r\n");
        edited.replace("Etc.Count=0\r\n", "Etc.Count=1\r\nEtc.0=theirs\r\n");
        rewrite(x->settingsPath(), edited, true);
        resume();
        QString box;
        QVERIFY(XSession::waitFor(
            [&] {
                for (const QString& w : x->windows("Pirum"))
                    if (!before.contains(w)) box = w;
                return !box.isEmpty();
            },
            15000));
        x->key(box, keys);
        QVERIFY(XSession::waitFor([&] { return !x->windows("Pirum").contains(box); }));
        // No second question holds the save back.
        QVERIFY(XSession::waitFor([&] { return text().contains(email); }, 15000));
        QCOMPARE(x->windows("Pirum"), before);
        QCOMPARE(x->copyRow(x->window, EMailRow), shown);
        QCOMPARE(x->copyRow(x->window, 0), QString::fromUtf8("山田花子"));
        // Asked once: the next change saves without a question.
        x->enterRow(x->window, PhoneRow, "03-1234-5678");
        QVERIFY(XSession::waitFor([&] { return text().contains("Phone.0="); }, 15000));
        QCOMPARE(x->windows("Pirum"), before);
        const QByteArray saved = text();
        QVERIFY2(saved.contains(email), saved);
        QVERIFY2(saved.contains(etc), saved);
        QVERIFY2(saved.startsWith(sjis("[Name]\r\nJPName.Count=1\r\nJPName.0=山田花子\r\n")),
                 saved);
        QCOMPARE(pastCounts(saved), QList<QByteArray>());
    }
};

QTEST_GUILESS_MAIN(DiskChangeE2E)
#include "test_diskchange_e2e.moc"
