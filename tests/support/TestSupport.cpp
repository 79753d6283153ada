/*
 * Gives the tests an in-process program folder, sample and generated data, helpers for tools and
 * files, and the means to act as uid 65534 and to end processes. A drop of rights cannot be
 * undone, so it runs through inChild() in a forked child that hands back only text. Cleaning up
 * rests on /proc: adoptOrphans() must be called before daemons lose their parent, as
 * endDescendants() finds processes by walking from this one to its children.
 */
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

ProgramFolder::ProgramFolder(const QString& programName) {
    application_.SetInstanceMark(&mark_);
    application_.SetExeName(QFile::encodeName(dir_.filePath(programName)));
    // The boxes are recorded as "caption|text" instead of shown, so no test waits for a click.
    application_.SetErrorBox(
        [this](const QString& caption, const QString& text) { errors << caption + u'|' + text; });
    application_.SetWarningBox(
        [this](const QString& caption, const QString& text) { warnings << caption + u'|' + text; });
    application_.SetChoiceBox(
        [this](const QString& caption, const QString& text, const QStringList& shown) {
            // A choice also counts among the errors. Answers are used up from the front: with {2,
            // 1} set, the first box gets 2, the second 1, and later ones the default 1.
            errors << caption + u'|' + text;
            buttons << shown.join(u'/');
            return answers.isEmpty() ? 1 : answers.takeFirst();
        });
}

ProgramFolder::~ProgramFolder() = default;

// UTF-8 with CRLF line ends; sjis() turns it into Windows-932 bytes. SampleValues holds the same
// values and has to change with it.
const char* const SampleSettings =
    "[Form]\r\nPosition.X=198\r\nPosition.Y=109\r\n[Name]\r\nJPName.Count=1\r\nJPName.0="
    "見本太郎\r\n"
    "KNName.Count=1\r\nKNName.0=ミホンタロウ\r\nHRName.Count=1\r\nHRName.0=みほんたろう\r\n"
    "[Address]\r\nPost.Count=1\r\nPost.0=000-0000\r\nAddress.Count=1\r\n"
    "Address.0=見本県見本市見本町1-2-3\r\nLocal.Count=1\r\nLocal.0=見本市\r\n[Phone]\r\n"
    "Phone.Count=1\r\nPhone.0=00-0000-0000\r\n[Sex]\r\nSex.Count=2\r\nSex.0=男\r\nSex.1=女\r\n"
    "[Years]\r\nYears.Count=1\r\nYears.0=30\r\n[Job]\r\nJobName.Count=1\r\nJobName.0=会社員\r\n"
    "JobAdd.Count=1\r\nJobAdd.0=見本商事\r\n[E-mail]\r\nE-mail.Count=0\r\n[URL]\r\nURL.Count=0\r\n"
    "[Etc]\r\nEtc.Count=0\r\n";

// A row's place is the key's index in userSection(): row 7 is Sex, with two values. Places not
// filled are null pointers, as in the last three rows.
const char* const SampleValues[14][2] = {{"見本太郎"},
                                         {"ミホンタロウ"},
                                         {"みほんたろう"},
                                         {"000-0000"},
                                         {"見本県見本市見本町1-2-3"},
                                         {"見本市"},
                                         {"00-0000-0000"},
                                         {"男", "女"},
                                         {"30"},
                                         {"会社員"},
                                         {"見本商事"},
                                         {},
                                         {},
                                         {}};

quint32 testSeed(std::optional<quint32> byDefault) {
    bool set = false;
    quint32 seed = qEnvironmentVariable("PIRUM_TEST_SEED").toUInt(&set);
    // An unset variable, or one that is not a number, leaves `set` false. The optional is tested
    // and not its value, so a default of 0 counts.
    if (!set) seed = byDefault ? *byDefault : QRandomGenerator::system()->generate();
    qInfo("seed %u (PIRUM_TEST_SEED=%u replays it)", seed, seed);
    return seed;
}

std::vector<AnsiString> generatedHistory(int list, int count) {
    // Kanji, kana and the characters whose second byte is "\" in Windows-932.
    static const char* const pool[32] = {"見", "本", "太", "郎", "東", "京", "都", "港",
                                         "区", "表", "ソ", "能", "ア", "イ", "ウ", "エ",
                                         "さ", "く", "ら", "山", "田", "花", "子", "丁",
                                         "目", "番", "地", "株", "式", "会", "社", "ー"};
    std::vector<AnsiString> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        QString value;
        if (i % 2 == 0) {
            // The base-32 digits of n, lowest first, pick six characters. List 1, entry 2 gives n
            // = 1000005, digits 5, 18, 16, 30, 0, 0, and so 京らさ社見見1-2. The numbers at the end keep
            // values distinct when the characters repeat.
            unsigned n = unsigned(list) * 1000003u + unsigned(i);
            for (int k = 0; k < 6; ++k, n /= 32)
                value += QString::fromUtf8(pool[n % 32]);
            value += QStringLiteral("%1-%2").arg(list).arg(i);
        } else {
            value = QStringLiteral("user%1.%2@example.jp").arg(list).arg(i);
        }
        out.push_back(Cp932::encode(value).value());
    }
    return out;
}

ToolResult runTool(const QString& program, const QStringList& args, int timeoutMs) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ToolResult r;
    if (!p.waitForStarted(10000)) {
        r.output = program + QStringLiteral(": could not start");
        return r;
    }
    if (!p.waitForFinished(timeoutMs)) p.kill();
    r.output = QString::fromUtf8(p.readAll());
    if (p.exitStatus() == QProcess::NormalExit) r.code = p.exitCode();
    return r;
}

QByteArray inChild(const std::function<QByteArray()>& body) {
    int out[2];
    if (pipe(out) != 0) return "<no pipe>";
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(out[0]);
        const QByteArray text = body();
        (void)!::write(out[1], text.constData(), size_t(text.size()));
        // Leaves without running destructors or exit handlers, which are the parent's to run.
        _exit(0);
    }
    ::close(out[1]);
    // The parent's write end is closed by now, or read() would never see the end of the text.
    // Reading comes before waitpid(), because a child with more text than the pipe holds blocks
    // until it is read.
    QByteArray text;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, n);
    ::close(out[0]);
    waitpid(pid, nullptr, 0);
    return text;
}

QString asNobody(const std::function<QString()>& body) {
    return QString::fromUtf8(inChild([&]() -> QByteArray {
        // Groups first, user last: once the uid is given up, the right to change groups is gone.
        // Real, effective and saved ids are set together, which leaves no way back. Without the
        // right to do this the answer is "<no user>".
        if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
            setresuid(65534, 65534, 65534) != 0)
            return "<no user>";
        return body().toUtf8();
    }));
}

void withFileSizeLimit(unsigned long bytes, const std::function<void()>& body) {
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit lim = old;
    lim.rlim_cur = bytes;
    // Past the limit the kernel sends SIGXFSZ, which would end the test; ignored, it lets write()
    // fail with EFBIG instead. Only the soft limit is lowered, so restore() can raise it again
    // without privileges.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &lim);
    auto restore = [&] {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    };
    try {
        body();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

struct stat lstatOf(const QString& path) {
    // Zeroed, so a path that is not there gives st_mode 0. A link is described itself, while
    // inodeOf() follows it.
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

QByteArray sjis(const char* utf8) {
    return Cp932::encode(QString::fromUtf8(utf8)).value();
}

QByteArray iconv(const QByteArray& bytes, const char* from, const char* to) {
    QProcess tool;
    tool.start(QStringLiteral("iconv"), {"-f", from, "-t", to});
    tool.write(bytes);
    // iconv reads to the end of its input and would not finish while this channel is open.
    tool.closeWriteChannel();
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0)
        return "<iconv failed>";
    return tool.readAllStandardOutput();
}

// Gives sorted lines such as "[Sex] Sex.0=男", so files that differ only in line ends or in the
// order of keys or sections compare equal. Doubled entries stay doubled.
QList<QByteArray> entriesOf(const QByteArray& file) {
    QList<QByteArray> entries;
    QByteArray section;
    for (QByteArray line : file.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.startsWith('['))
            section = line;
        else if (line.contains('='))
            entries << section + ' ' + line;
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

namespace {

struct ProcessInfo {
    pid_t pid;
    pid_t parent;
    bool zombie;
};

std::vector<ProcessInfo> processes() {
    std::vector<ProcessInfo> all;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QByteArray line = stat.readAll();
        // Cut after the last ")": "12 (a) b) S 7" leaves "S 7", the state and then the parent.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2) continue;
        all.push_back({pid, pid_t(fields[1].toInt()), fields[0] == "Z"});
    }
    return all;
}

// Walks down from this process over one snapshot. Zombies are passed through but not returned,
// since a signal does nothing to them.
std::vector<pid_t> livingDescendants() {
    const std::vector<ProcessInfo> all = processes();
    std::vector<pid_t> found, parents{::getpid()};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const ProcessInfo& p : all)
            if (p.parent == parent) {
                parents.push_back(p.pid);
                if (!p.zombie) found.push_back(p.pid);
            }
    }
    return found;
}

} // namespace

// Orphaned descendants get this process as their parent in place of init, which keeps them within
// reach of livingDescendants().
void adoptOrphans() {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

void endDescendants() {
    // SIGTERM gets 5 seconds, then SIGKILL 10. The list is made anew for each signal, so a process
    // born during the first round gets the second.
    for (int sig : {SIGTERM, SIGKILL}) {
        for (pid_t pid : livingDescendants())
            ::kill(pid, sig);
        QDeadlineTimer deadline(sig == SIGTERM ? 5000 : 10000);
        while (!livingDescendants().empty() && !deadline.hasExpired()) {
            QThread::msleep(50);
            QCoreApplication::processEvents(); // QProcess notices its child's end
        }
        if (livingDescendants().empty()) break;
    }
    // Adopted orphans are nobody else's to wait for.
    for (const ProcessInfo& p : processes())
        if (p.parent == ::getpid() && p.zombie) ::waitpid(p.pid, nullptr, WNOHANG);
}

// setpriv replaces itself with the program, so the process the caller started and may kill is the
// program itself. The "--" keeps the program's own options from being read as setpriv's.
QStringList asSessionUser(const QString& program, const QStringList& args) {
    if (::geteuid() != 0) return QStringList{program} + args;
    return QStringList{QStringLiteral("setpriv"),
                       QStringLiteral("--reuid=65534"),
                       QStringLiteral("--regid=65534"),
                       QStringLiteral("--clear-groups"),
                       QStringLiteral("--"),
                       program} +
           args;
}

void giveToSessionUser(const QString& path) {
    // Without root, asSessionUser() changes no user either, so the files stay with the one who
    // runs the tests.
    if (::geteuid() != 0) return;
    if (::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0)
        qWarning("cannot give %s to uid 65534", qPrintable(path));
}

QByteArray userSection(int number, const QList<QPair<int, QByteArray>>& values,
                       const char* lineEnd) {
    static const char* const keys[14] = {"JPName", "KNName", "HRName", "Post",  "Address",
                                         "Local",  "Phone",  "Sex",    "Years", "JobName",
                                         "JobAdd", "E-mail", "URL",    "Etc"};
    QByteArray s = "[User" + QByteArray::number(number) + "]" + lineEnd;
    for (int k = 0; k < 14; ++k) {
        // Values keep the caller's order: {7, 男} and {7, 女} give Sex.Count=2, Sex.0=男, Sex.1=女,
        // and a key without values gets a count of 0. An index outside 0 to 13 matches no key and
        // is left out. The bytes go in as given, so the caller encodes them.
        QList<QByteArray> items;
        for (const auto& v : values)
            if (v.first == k) items << v.second;
        s += QByteArray(keys[k]) + ".Count=" + QByteArray::number(items.size()) + lineEnd;
        for (int i = 0; i < items.size(); ++i)
            s += QByteArray(keys[k]) + "." + QByteArray::number(i) + "=" + items[i] + lineEnd;
    }
    return s;
}
