// The real instance mark between processes: the lock, the private folder and
// the socket that leads a second start, or another program, to the first
// copy. The test runs its own binary again as the copies ("--copy <role>
// <name>").
#include "Platform/System/DesktopSession.h"
#include "Platform/System/InstanceMark.h"
#include "Platform/System/InstanceName.h"
#include "Platform/System/InstanceSocket.h"
#include "Platform/Vcl/TApplication.h"
#include "SysCtrls/SysCtrls.h"
#include "SysCtrls/TSingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <iostream>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Writes one whole line and flushes it. Stdout is a pipe to the test here, so without the flush
// the line would sit in the buffer while the test waits in nextLine, and a killed copy would lose
// it.
void say(const QByteArray& line) {
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

// Gives the words that the race test counts. tkFailed leaves the switch instead of returning, so
// the final return covers it as well as a value outside the enum.
const char* takeName(TInstanceMark::TTake take) {
    switch (take) {
    case TInstanceMark::TTake::tkTaken:
        return "taken";
    case TInstanceMark::TTake::tkHeld:
        return "held";
    case TInstanceMark::TTake::tkFailed:
        break;
    }
    return "failed";
}

// The user another user's processes run as.
constexpr uid_t Nobody = 65534;

// first:  takes the mark with the guard and serves until killed, saying
//         "activated" when asked forward; it also serves "greet", a word of
//         its own, and holds "listen <name>" connections open, saying "held
//         <name>" and "dropped <name>"; "push <n>" sends n lines of 200
//         bytes to each of them and answers how many are still open.
// second: a start with the guard as the program has it, then the unit's
//         finalisation.
// race:   says "ready", takes the mark on a line from stdin, then keeps it
//         until stdin closes.
// With PIRUM_TEST_AS_NOBODY set, the copy runs as another user.
int copyMain(int argc, char** argv) {
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups. It runs before the application objects exist, so everything the copy creates belongs
    // to the other user. Exit code 3 marks a failed change, and the test then reads an empty line
    // instead of "taken".
    if (qEnvironmentVariableIsSet("PIRUM_TEST_AS_NOBODY") &&
        (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
        return 3;
    QCoreApplication app(argc, argv);
    TApplication application;
    // Both arguments are there, because main comes here only with exactly four.
    const QByteArray role = argv[2], name = argv[3];
    if (role == "first") {
        // The guard as the program has it; what it serves stays.
        TSingleInstance guard(nullptr);
        // Nothing loads this guard from a form, so the name is set and Loaded called by hand, in
        // that order. HoldsMark then tells whether this copy got the mark.
        guard.UniqueName = name;
        guard.Loaded();
        if (!guard.HoldsMark()) {
            say("not taken");
            return 1;
        }
        // In place of the application's bring-back, which needs a window.
        InstanceSocket::Serve("activate", [](const QByteArray& argument) {
            // A token is echoed only if IsActivationToken accepts it; anything else gives the bare
            // word. The tests can so tell "came forward with this token" from "came forward, token
            // refused". The caller gets an empty answer either way.
            const bool token = DesktopSession::IsActivationToken(argument);
            say(token ? "activated " + argument : QByteArray("activated"));
            return QByteArray();
        });
        // The argument is used as it comes, blanks included: "greet  a b" with two blanks gives
        // the argument " a b" and the answer "hello,  a b".
        InstanceSocket::Serve("greet",
                              [](const QByteArray& argument) { return "hello, " + argument; });
        // Static, so that the "listen" and "push" handlers can share the list without capturing
        // it. Entries are not taken out when a connection goes; QPointer turns null once its
        // object is destroyed, and "push" passes over those.
        static QList<QPointer<InstanceSocket::Held>> held;
        InstanceSocket::ServeHeld(
            "listen", [](const QByteArray& argument, InstanceSocket::Held* connection) {
                // The name is captured by value, since OnClosed runs long after this handler has
                // returned and its reference parameter is gone.
                connection->OnClosed = [argument] { say("dropped " + argument); };
                held << connection;
                say("held " + argument);
            });
        // Sends to each listener in turn and counts afterwards, so a connection that is lost
        // during this very push is already left out of the answer. An argument that is no number
        // counts as 0: nothing is sent, and the open ones are still counted.
        InstanceSocket::Serve("push", [](const QByteArray& argument) {
            int open = 0;
            for (const QPointer<InstanceSocket::Held>& h : held) {
                // The pointer is tested before every line, not once per listener, so an object
                // destroyed halfway through a push ends its loop. Each line is its number padded
                // with dots to 199 characters plus the line end, which makes 200 bytes.
                for (int i = 0; h && i < argument.toInt(); ++i)
                    h->Send(QByteArray::number(i).leftJustified(199, '.') + '\n');
                if (h && h->Open()) ++open;
            }
            return "pushed " + QByteArray::number(open);
        });
        // Said only after every word above has its handler, so a test that has read "taken" may
        // send any request.
        say("taken");
        return app.exec();
    }
    if (role == "second") {
        TSingleInstance guard(nullptr);
        guard.UniqueName = name;
        guard.Loaded();
        // One line carries both results: which first copy was found, 0 standing for none, and
        // whether this start has been told to end. The application's loop is never entered in this
        // role.
        say("window " +
            QByteArray::number(qlonglong(Application->InstanceMark().FirstInstanceWindow)) +
            (Application->Terminated() ? " terminated" : " running"));
        SysCtrls::Finalize();
        return 0;
    }
    if (role == "race") {
        // "ready" tells the test that process start-up is over. The takes then begin with the line
        // from stdin and fall close together, which a bare start of several processes would not
        // give.
        say("ready");
        std::string line;
        std::getline(std::cin, line);
        say(takeName(Application->InstanceMark().Take(name)));
        // Keeps the process, and with it the mark, alive until the test closes the pipe. If a
        // winner left at once, a slower copy could take the mark after it and there would be two
        // winners.
        while (std::getline(std::cin, line)) {
        }
        return 0;
    }
    // An unknown role ends with a code of its own, apart from 1 (mark not taken) and 3 (user not
    // changed).
    return 2;
}

// Loops because waitForReadyRead may return with only part of a line. A line that is already
// buffered is returned without waiting. On a timeout, or when the copy has ended, the result is
// whatever is left, usually empty, so the caller's comparison fails instead of hanging.
QByteArray nextLine(QProcess& p) {
    QDeadlineTimer deadline(30000);
    while (!p.canReadLine() && !deadline.hasExpired())
        if (!p.waitForReadyRead(int(deadline.remainingTime()))) break;
    return p.readLine().trimmed();
}

// The lines that come on a held connection within five seconds, at most `count`.
QList<QByteArray> linesOn(InstanceSocket::Connection& socket, int count) {
    QList<QByteArray> lines;
    QByteArray in;
    QDeadlineTimer deadline(5000);
    while (lines.size() < count && !deadline.hasExpired()) {
        pollfd p{socket.descriptor(), POLLIN, 0};
        // Waiting in poll keeps the blocking recv within the deadline. A timeout and an error both
        // end the wait, and the lines gathered so far are returned.
        if (::poll(&p, 1, int(deadline.remainingTime())) <= 0) break;
        char buffer[4096];
        const ssize_t n = ::recv(socket.descriptor(), buffer, sizeof buffer, 0);
        // 0 means the other side has closed; an unfinished line is then left out.
        if (n <= 0) break;
        in.append(buffer, n);
        // A stream keeps no line borders: one read may bring several lines or a piece of one.
        // Whole lines are cut off the front, and the rest stays in `in` for the next read.
        for (qsizetype end; (end = in.indexOf('\n')) >= 0; in.remove(0, end + 1))
            lines << in.left(end);
    }
    return lines;
}

// Uses lstat, so a symlink is reported as itself and not as its target. The result holds the file
// type bits too, which is why callers mask it: 07777 for all permission bits, 077 for those of
// group and others. 0 means the path could not be read.
mode_t modeOf(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// What the socket at `path` answers `request`, asked by a process of `uid`
// without the client's own checks: everything up to the close.
QByteArray askAs(uid_t uid, const QByteArray& path, const QByteArray& request) {
    // The question is asked in a forked child because a change of user cannot be taken back; the
    // test process keeps its own. The child's answer comes back through this pipe.
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        // Groups go first and the user last, as in copyMain. The child leaves through _exit
        // everywhere, so it runs none of the exit handlers and flushes none of the buffers it
        // inherited from the test. Its exit codes name the step that failed: 3 the user, 4 the
        // connection, 6 the pipe.
        if (uid != ::geteuid() &&
            (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
            ::_exit(3);
        // Zeroed first, because the memcpy below brings the path without an end byte.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(4);
        // A copy that refuses us may close before the request is out: nothing answered.
        if (::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) < 0) ::_exit(0);
        char buffer[256];
        ssize_t n;
        // The answer has no length or end mark; it ends when the copy closes. A reset connection
        // ends the loop in the same way, so a refusal comes out as an empty answer.
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            if (::write(out[1], buffer, size_t(n)) != n) ::_exit(6);
        ::_exit(0);
    }
    ::close(out[1]);
    QByteArray answer;
    char buffer[256];
    ssize_t n;
    // Reads to the end before waiting for the child, which could otherwise block on a full pipe
    // and never exit. The end is seen only because the parent has closed its own writing end
    // above.
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        answer.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Keeps a child that could not ask apart from a copy that did not answer. The number is the
    // raw wait status, so exit code 4 shows as "child failed 1024" (4 * 256).
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed " + QByteArray::number(status);
    return answer;
}

} // namespace

// Each private slot is one test, and a slot ending in _data supplies the rows for its namesake.
// The copies are real processes, and the tests keep step with them by reading the lines they say,
// not by sleeping. A test that fails early returns without its kill; the QProcess destructor then
// ends the copy.
class InstanceMarkTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> runtime; // the copies' XDG_RUNTIME_DIR

    // Returns once the process runs, not once its role has got anywhere. A caller reads the copy's
    // first line before relying on the mark or the socket.
    std::unique_ptr<QProcess> start(const char* role, const QString& name,
                                    const QByteArray& activationToken = {}) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime->path());
        // The test may itself have been started with a token from the desktop. It is removed, so a
        // copy sees only the one given here.
        env.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        // Null and empty differ on purpose: QByteArray() leaves the variable unset, QByteArray("")
        // sets it to an empty text. The token rows "none" and "empty" depend on this.
        if (!activationToken.isNull())
            env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"),
                       QString::fromLatin1(activationToken));
        p->setProcessEnvironment(env);
        // Only stdout is read as the copy's lines. Its warnings go straight to the test's own
        // stderr and cannot get between them.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--copy"), QString::fromLatin1(role), name});
        // From here on processId() is valid, which the tests compare with what a second start
        // reports.
        p->waitForStarted();
        return p;
    }

    // Fits only copies started under the name Ident4951; the socket file carries the name given to
    // start.
    QByteArray socketFile() const { return QFile::encodeName(runtime->filePath("Ident4951.sock")); }

    // The first copy's answer to `request`.
    QByteArray ask(const QByteArray& request) const {
        InstanceSocket::Connection socket(socketFile(),
                                          InstanceSocket::Clock::now() + std::chrono::seconds(10));
        QByteArray received;
        // No connection, a failed send and an empty answer all come out as an empty array. The
        // caller compares the content, so the result of receiveAll is not needed.
        if (socket.connected() && socket.send(request))
            (void)socket.receiveAll(received, InstanceSocket::MaxAnswer);
        return received;
    }

    // Waits for the end, so that exitCode and exitStatus can be read afterwards. A "first" copy
    // serves until it is killed, so callers kill it before coming here; the kill in this method is
    // for a copy that has not ended after 30 seconds.
    static void finish(QProcess& p) {
        if (!p.waitForFinished(30000)) p.kill();
    }

private slots:
    void init() {
        // Runs before every test row. Replacing the old object also deletes the previous folder
        // with its lock and socket files, so the tests can all use the same name without meeting
        // each other's leftovers.
        runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(runtime->isValid());
        // A precondition of all that follows: a runtime folder open to others is passed over for
        // another one, and the files would then not be where the tests look.
        QCOMPARE(modeOf(runtime->path()) & 07777, mode_t(0700));
    }

    void secondStartFindsTheFirstAndBringsItForward() {
        auto first = start("first", "Ident4951");
        QCOMPARE(nextLine(*first), QByteArray("taken"));
        // Owner-only, in the private folder.
        QCOMPARE(modeOf(runtime->filePath("Ident4951.lock")) & 07777, mode_t(0600));
        // Only the bits of group and others count here; the owner's may be anything.
        QCOMPARE(modeOf(runtime->filePath("Ident4951.sock")) & 077, mode_t(0));

        auto second = start("second", "Ident4951");
        // The first copy has no window in this test, and the value the second start reports for it
        // is its process id.
        QCOMPARE(nextLine(*second),
                 "window " + QByteArray::number(first->processId()) + " terminated");
        finish(*second);
        QCOMPARE(second->exitCode(), 0);
        // The line may have come long before the second copy ended; it waits in the pipe until it
        // is read here.
        QCOMPARE(nextLine(*first), QByteArray("activated"));
        QCOMPARE(first->state(), QProcess::Running); // the first copy is untouched
        first->kill();
        finish(*first);
    }

    // Each row pairs the value of the second start's XDG_ACTIVATION_TOKEN with the line the first
    // copy has to say.
    void secondStartHandsOverItsActivationToken_data() {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QByteArray>("received");
        QTest::newRow("none") << QByteArray() << QByteArray("activated");
        QTest::newRow("empty") << QByteArray("") << QByteArray("activated");
        // Shows that slashes, hyphens, digits and an underscore pass as parts of a token.
        const QByteArray startupId = "gnome-shell/Pirum/2261-5-host_TIME1234";
        QTest::newRow("startup id") << startupId << "activated " + startupId;
        // The limit from both sides: 255 bytes arrive whole, while 256 in the next row give the
        // bare word. A token that is too long is left out, not cut to length.
        QTest::newRow("longest") << QByteArray(255, 't') << "activated " + QByteArray(255, 't');
        // Not a token: the copy still comes forward.
        QTest::newRow("too long") << QByteArray(256, 't') << QByteArray("activated");
        QTest::newRow("blank") << QByteArray("a b") << QByteArray("activated");
    }
    // Follows the token all the way: from the environment of the second start, through the socket,
    // to the "activate" handler of the first copy.
    void secondStartHandsOverItsActivationToken() {
        QFETCH(QByteArray, token);
        QFETCH(QByteArray, received);
        auto first = start("first", "Ident4951");
        QCOMPARE(nextLine(*first), QByteArray("taken"));
        auto second = start("second", "Ident4951", token);
        QCOMPARE(nextLine(*second),
                 "window " + QByteArray::number(first->processId()) + " terminated");
        finish(*second);
        QCOMPARE(nextLine(*first), received);
        first->kill();
        finish(*first);
    }

    void activateRequestsOnTheSocket_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("received"); // empty: the request is dropped
        QTest::newRow("plain") << QByteArray("activate\n") << QByteArray("activated");
        QTest::newRow("token") << QByteArray("activate tok-1\n") << QByteArray("activated tok-1");
        // The control byte makes the argument no token, but the request itself is good, so the
        // copy still comes forward.
        QTest::newRow("bad token") << QByteArray("activate a\x01\n") << QByteArray("activated");
        // The first blank ends the word, so the argument is " tok". It contains a blank and is
        // refused as a token.
        QTest::newRow("two blanks") << QByteArray("activate  tok\n") << QByteArray("activated");
        // A word ends at a blank or at the line end, so this is another word, which nobody serves.
        QTest::newRow("glued") << QByteArray("activatetok\n") << QByteArray();
        // 9 + 400 characters before the line end. Such a line is dropped whole, unlike a bad
        // token, which still brings the copy forward.
        QTest::newRow("over-long line") << "activate " + QByteArray(400, 't') + '\n'
                                        << QByteArray();
    }
    void activateRequestsOnTheSocket() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, received);
        auto first = start("first", "Ident4951");
        QCOMPARE(nextLine(*first), QByteArray("taken"));
        // QVERIFY leaves only the lambda, which therefore returns nothing. Waiting for the close
        // before going on keeps the two requests below in order.
        auto send = [&](const QByteArray& bytes) {
            InstanceSocket::Connection socket(
                QFile::encodeName(runtime->filePath("Ident4951.sock")),
                InstanceSocket::Clock::now() + std::chrono::seconds(5));
            QVERIFY(socket.connected());
            QVERIFY(socket.send(bytes));
            // The copy closes the connection once it has the request, or drops it.
            QByteArray answer;
            (void)socket.receiveAll(answer, 0);
        };
        send(request);
        // A plain request after it: what the copy says first belongs to the first request.
        send("activate\n");
        // A dropped request says nothing, so the first line is then the plain request's. For
        // "token" the copy says "activated tok-1" and then "activated"; for "glued" it says
        // "activated" once.
        QCOMPARE(nextLine(*first), received.isEmpty() ? QByteArray("activated") : received);
        if (!received.isEmpty()) QCOMPARE(nextLine(*first), QByteArray("activated"));
        first->kill();
        finish(*first);
    }

    void servedWords_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer"); // empty: dropped unanswered
        QTest::newRow("word of its own") << QByteArray("greet you\n") << QByteArray("hello, you");
        // The word without an argument is served with an empty one, not refused.
        QTest::newRow("alone") << QByteArray("greet\n") << QByteArray("hello, ");
        QTest::newRow("blanks kept") << QByteArray("greet  a b\n") << QByteArray("hello,  a b");
        // The title: the program file's name, all but its first letter in lower case.
        QTest::newRow("query") << QByteArray("query\n")
                               << QByteArray("TApplication\0unit_test_instancemark\0", 36);
        // "query" takes no argument and goes unanswered with one. The expected text of the row
        // above is given with its size because it contains zero bytes: 12 + 1 for the class name
        // and 22 + 1 for the title make 36.
        QTest::newRow("query with more") << QByteArray("query x\n") << QByteArray();
        // Begins with a served word but is not one: the whole word has to match, not its
        // beginning.
        QTest::newRow("unknown") << QByteArray("greeting you\n") << QByteArray();
        // Words are compared with their case.
        QTest::newRow("other case") << QByteArray("Greet you\n") << QByteArray();
        QTest::newRow("empty line") << QByteArray("\n") << QByteArray();
        QTest::newRow("over-long line") << "greet " + QByteArray(400, 'x') + '\n' << QByteArray();
    }
    void servedWords() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        auto first = start("first", "Ident4951");
        QCOMPARE(nextLine(*first), QByteArray("taken"));
        // Hides the method of the same name and differs from it in the shorter time limit.
        auto ask = [&](const QByteArray& bytes) {
            InstanceSocket::Connection socket(socketFile(), InstanceSocket::Clock::now() +
                                                                std::chrono::seconds(5));
            QByteArray received;
            if (socket.connected() && socket.send(bytes))
                (void)socket.receiveAll(received, InstanceSocket::MaxAnswer);
            return received;
        };
        QCOMPARE(ask(request), answer);
        // A word refused leaves the copy serving.
        QCOMPARE(ask("greet again\n"), QByteArray("hello, again"));
        first->kill();
        finish(*first);
    }

    // No copy is started here: Serve and Answer are called in the test process, so the table of
    // words is tried without a socket.
    void servingAWordInProcess() {
        using InstanceSocket::Answer;
        using InstanceSocket::Serve;
        const auto echo = [](const QByteArray& argument) { return "<" + argument + ">"; };
        QVERIFY(Serve("echo", echo));
        // The optional keeps "no such word" (nullopt) apart from an empty answer. Only the first
        // blank separates, so the argument is "1 2".
        QCOMPARE(Answer("echo 1 2"), std::optional<QByteArray>("<1 2>"));
        // Serving a word a second time replaces its handler.
        QVERIFY(Serve("echo", [](const QByteArray&) { return QByteArray("again"); }));
        QCOMPARE(Answer("echo"), std::optional<QByteArray>("again"));
        // A null handler withdraws the word. That counts as success, and the word is unknown
        // afterwards.
        QVERIFY(Serve("echo", nullptr));
        QCOMPARE(Answer("echo 1"), std::nullopt);
        // A held word has no answer of its own.
        QVERIFY(InstanceSocket::ServeHeld("echo", [](const QByteArray&, InstanceSocket::Held*) {}));
        QCOMPARE(Answer("echo 1"), std::nullopt);
        // Withdraws the held word too, so that this test leaves no "echo" behind.
        QVERIFY(InstanceSocket::ServeHeld("echo", nullptr));
        // None of these could be sent as the word of a request line: they are empty or contain a
        // blank, a line end or a zero byte. The last is given with its size, as it would otherwise
        // end at the zero byte.
        for (const QByteArray& word :
             {QByteArray(), QByteArray("a b"), QByteArray("a\nb"), QByteArray("a\0b", 3)}) {
            QVERIFY(!Serve(word, echo));
            // Serve has stored nothing for them. "a b" is read as the word "a" with the argument
            // "b", and nobody serves "a" either.
            QCOMPARE(Answer(word), std::nullopt);
        }
    }

    // A held connection gets each line sent to it, in order, for as long as
    // it stays; its close, or a word from it, ends it on the other side too.
    void heldConnectionsGetLinesUntilTheyGo() {
        auto first = start("first", "Ident4951");
        QCOMPARE(nextLine(*first), QByteArray("taken"));
        // Gives null if the connection or the request fails. It returns before the copy has dealt
        // with the request, so the caller reads the "held" line before it counts on the listener.
        auto listen = [&](const QByteArray& name) {
            auto c = std::make_unique<InstanceSocket::Connection>(
                socketFile(), InstanceSocket::Clock::now() + std::chrono::seconds(5));
            if (!c->connected() || !c->send("listen " + name + '\n')) c.reset();
            return c;
        };
        auto a = listen("a");
        QVERIFY(a);
        QCOMPARE(nextLine(*first), QByteArray("held a"));
        auto b = listen("b");
        QVERIFY(b);
        QCOMPARE(nextLine(*first), QByteArray("held b"));
        // Both "held" lines have been read by now, so the push is sure to find two listeners. It
        // comes in on a connection of its own, which gets the answer.
        QCOMPARE(ask("push 3\n"), QByteArray("pushed 2"));
        const QList<QByteArray> wanted = {QByteArray("0").leftJustified(199, '.'),
                                          QByteArray("1").leftJustified(199, '.'),
                                          QByteArray("2").leftJustified(199, '.')};
        QCOMPARE(linesOn(*a, 3), wanted);
        QCOMPARE(linesOn(*b, 3), wanted);
        // Destroying the client object closes its side of the connection, and the copy has to
        // notice without sending anything.
        a.reset();
        QCOMPARE(nextLine(*first), QByteArray("dropped a"));
        // The connection is still open on this side; the single byte alone makes the copy let go
        // of it.
        QVERIFY(b->send("x"));
        QCOMPARE(nextLine(*first), QByteArray("dropped b"));
        // The copy's list still has entries for both listeners, but neither is open, so neither is
        // counted.
        QCOMPARE(ask("push 1\n"), QByteArray("pushed 0"));
        // A request line with more after it is no listener's: closed at once.
        auto c = std::make_unique<InstanceSocket::Connection>(
            socketFile(), InstanceSocket::Clock::now() + std::chrono::seconds(5));
        // Sent in one piece, so the copy has the surplus text at hand together with the request
        // line.
        QVERIFY(c->send("listen c\nmore"));
        QByteArray received;
        QVERIFY(c->receiveAll(received, 0));
        auto d = listen("d");
        QCOMPARE(nextLine(*first), QByteArray("held d")); // not "held c"
        first->kill();
        finish(*first);
    }

    // At most MaxHeld at a time: one more is closed unheld, and a place that
    // comes free is taken again.
    void heldConnectionsAreBounded() {
        auto first = start("first", "Ident4951");
        QCOMPARE(nextLine(*first), QByteArray("taken"));
        std::vector<std::unique_ptr<InstanceSocket::Connection>> held;
        // Runs to MaxHeld inclusive, so one connection more than allowed is opened. The vector
        // keeps them all open; a connection that went out of scope would free its place.
        for (int i = 0; i <= InstanceSocket::MaxHeld; ++i) {
            held.push_back(std::make_unique<InstanceSocket::Connection>(
                socketFile(), InstanceSocket::Clock::now() + std::chrono::seconds(5)));
            QVERIFY(held.back()->send("listen " + QByteArray::number(i) + '\n'));
            // Reading each "held" line before the next connection makes the order certain, so the
            // last one is the one too many. It gets no such line, and none is waited for.
            if (i < InstanceSocket::MaxHeld)
                QCOMPARE(nextLine(*first), "held " + QByteArray::number(i));
        }
        QByteArray received;
        QVERIFY2(held.back()->receiveAll(received, 0), "one too many is kept");
        // Any held place would do. The "dropped 3" line shows that the copy has freed it; a new
        // connection made before that could still be refused.
        held[3].reset();
        QCOMPARE(nextLine(*first), QByteArray("dropped 3"));
        InstanceSocket::Connection again(socketFile(),
                                         InstanceSocket::Clock::now() + std::chrono::seconds(5));
        QVERIFY(again.send("listen again\n"));
        QCOMPARE(nextLine(*first), QByteArray("held again"));
        first->kill();
        finish(*first);
    }

    // A listener that reads nothing is dropped once more than MaxHeldBacklog
    // bytes wait beyond what the system buffers; one that reads gets all.
    void heldConnectionThatReadsNothingIsDropped() {
        auto first = start("first", "Ident4951");
        QCOMPARE(nextLine(*first), QByteArray("taken"));
        InstanceSocket::Connection deaf(socketFile(),
                                        InstanceSocket::Clock::now() + std::chrono::seconds(5));
        QVERIFY(deaf.send("listen deaf\n"));
        QCOMPARE(nextLine(*first), QByteArray("held deaf"));
        // 200 bytes a line: 100 lines fit any socket's buffer, 20 000 (4 MB) none.
        QCOMPARE(ask("push 100\n"), QByteArray("pushed 1"));
        // The answer is already 0 because the listener is given up during this push, before the
        // open ones are counted. That the answer comes at all shows that the full connection does
        // not hold up the others.
        QCOMPARE(ask("push 20000\n"), QByteArray("pushed 0"));
        QCOMPARE(nextLine(*first), QByteArray("dropped deaf"));
        first->kill();
        finish(*first);
    }

    void socketPathLeadsToTheRunningCopy() {
        auto first = start("first", "Ident4951");
        QCOMPARE(nextLine(*first), QByteArray("taken"));
        // Set in the test process itself, since InstanceSocketPath is called here and not in a
        // copy. The value stays after the test, but start() gives every copy the folder of its own
        // test.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
        // The program's own name, as another program of ours asks for it.
        const QByteArray path = InstanceSocketPath(InstanceName::Pirum);
        // Holds only as long as InstanceName::Pirum is the name the copy was started with.
        QCOMPARE(path, socketFile());
        InstanceSocket::Connection socket(path,
                                          InstanceSocket::Clock::now() + std::chrono::seconds(5));
        QVERIFY(socket.connected());
        // The process at the other end is the copy itself, not merely something that listens at
        // the same path.
        QCOMPARE(socket.peerPid(), pid_t(first->processId()));
        QVERIFY(socket.send("greet host\n"));
        QByteArray answer;
        QVERIFY(socket.receiveAll(answer, InstanceSocket::MaxAnswer));
        QCOMPARE(answer, QByteArray("hello, host"));
        // Names that cannot be a mark's lead nowhere.
        for (const char* name : {"", "..", "a/b"})
            QCOMPARE(InstanceSocketPath(name), QByteArray());
        first->kill();
        finish(*first);
    }

    void anotherUsersProcessIsNeitherAnsweredNorAsked() {
        if (::geteuid() != 0) QSKIP("running a copy as another user needs root");
        // The folder has to belong to the user the copy runs as. Left with root, it would be
        // someone else's folder to the copy, which would pass it over, and the socket would not be
        // at socketFile().
        QVERIFY(::chown(QFile::encodeName(runtime->path()), Nobody, Nobody) == 0);
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime->path());
        // Makes copyMain change the user before it does anything else. start() has no way to pass
        // this variable on, so the process is set up by hand here.
        env.insert(QStringLiteral("PIRUM_TEST_AS_NOBODY"), QStringLiteral("1"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--copy"), QStringLiteral("first"), QStringLiteral("Ident4951")});
        QCOMPARE(nextLine(*p), QByteArray("taken"));
        // Its own user is answered; this one (root) is not, nor does it trust that copy.
        QCOMPARE(askAs(Nobody, socketFile(), "greet nobody\n"), QByteArray("hello, nobody"));
        // askAs skips the client's checks, so the empty answer is the copy's own refusal. The next
        // check is the other direction: the client does not count as connected when the copy
        // belongs to another user.
        QCOMPARE(askAs(::geteuid(), socketFile(), "greet root\n"), QByteArray());
        QVERIFY(!InstanceSocket::Connection(socketFile(),
                                            InstanceSocket::Clock::now() + std::chrono::seconds(5))
                     .connected());
        p->kill();
        finish(*p);
    }

    // Both copies share one runtime folder, so only their names keep them apart. Under one name
    // the second could not take the mark.
    void otherNamesDoNotMeet() {
        auto first = start("first", "Ident4951");
        QCOMPARE(nextLine(*first), QByteArray("taken"));
        auto other = start("first", "Ident1234");
        QCOMPARE(nextLine(*other), QByteArray("taken"));
        other->kill();
        first->kill();
        finish(*other);
        finish(*first);
    }

    void killedFirstCopyLeavesNothingThatBlocks() {
        auto first = start("first", "Ident4951");
        QCOMPARE(nextLine(*first), QByteArray("taken"));
        first->kill(); // SIGKILL: no clean-up runs
        finish(*first);
        // The file outlives its process, so its mere presence must not be taken for a running
        // copy.
        QVERIFY(QFileInfo::exists(runtime->filePath("Ident4951.sock"))); // left stale

        auto next = start("first", "Ident4951");
        QCOMPARE(nextLine(*next), QByteArray("taken"));
        // And the new copy is the one that answers on the socket.
        auto second = start("second", "Ident4951");
        // The process id has to be that of the new copy: it shows that the stale socket was
        // replaced and not just ignored.
        QCOMPARE(nextLine(*second),
                 "window " + QByteArray::number(next->processId()) + " terminated");
        finish(*second);
        QCOMPARE(nextLine(*next), QByteArray("activated"));
        next->kill();
        finish(*next);
    }

    void stuckFirstCopyHoldsUpNobody() {
        auto first = start("first", "Ident4951");
        QCOMPARE(nextLine(*first), QByteArray("taken"));
        ::kill(pid_t(first->processId()), SIGSTOP);
        // The first copy is stopped, not dead: it still holds the mark but cannot answer. The
        // second start must neither take the mark nor wait without end.
        auto second = start("second", "Ident4951");
        // The question goes unanswered: no window, and the start still ends.
        QCOMPARE(nextLine(*second), QByteArray("window 0 terminated"));
        finish(*second);
        // Tells an end of its own from the kill in finish, which would show as CrashExit.
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        ::kill(pid_t(first->processId()), SIGCONT);
        first->kill();
        finish(*first);
    }

    void simultaneousStartsHaveOneWinner() {
        std::vector<std::unique_ptr<QProcess>> copies;
        // All eight are started and ready before any is told to go, so the slow start of processes
        // does not put the takes in a row.
        for (int i = 0; i < 8; ++i) {
            copies.push_back(start("race", QStringLiteral("Ident4951")));
            QCOMPARE(nextLine(*copies.back()), QByteArray("ready"));
        }
        for (auto& c : copies)
            c->write("go\n");
        QMap<QByteArray, int> results;
        for (auto& c : copies)
            ++results[nextLine(*c)];
        // Only after every result has been read: closing a pipe ends its copy and frees the mark,
        // and a copy that had not tried yet could then win as well.
        for (auto& c : copies)
            c->closeWriteChannel();
        for (auto& c : copies)
            finish(*c);
        // One and seven make up all eight, so no copy can have said "failed".
        QCOMPARE(results.value("taken"), 1);
        QCOMPARE(results.value("held"), 7);
    }

    void unusableNamesRunUnmarked_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("slash") << QByteArray("../Ident4951");
        QTest::newRow("dot dot") << QByteArray("..");
    }
    void unusableNamesRunUnmarked() {
        QFETCH(QByteArray, name);
        // Take is called in the test process, so the folder has to be set in its own environment.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
        QCOMPARE(Application->InstanceMark().Take(name), TInstanceMark::TTake::tkFailed);
        // The name is refused before anything is made: neither a lock nor a socket file is left in
        // the folder.
        QCOMPARE(QDir(runtime->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
    }

    void privateFolder_data() {
        // The three setups describe the candidates in the order they are tried: the runtime
        // folder, the user's own folder in the shared place, the one below the home parent. An
        // empty setup means that nothing is there beforehand.
        QTest::addColumn<QString>("runtimeSetup");
        QTest::addColumn<QString>("fallbackSetup");
        QTest::addColumn<QString>("homeSetup"); // of "<home parent>/pirum"
        QTest::addColumn<QString>("expected");  // "runtime", "fallback", "home" or "none"
        QTest::newRow("private runtime folder") << "private"
                                                << ""
                                                << ""
                                                << "runtime";
        // The folder is accepted, and the expected path comes back without the slash.
        QTest::newRow("with a trailing slash") << "private/"
                                               << ""
                                               << ""
                                               << "runtime";
        // From here to "someone else's" the runtime folder is unusable in one way per row. Nothing
        // is prepared in the shared place, so the expected folder has to be made by the call
        // itself.
        QTest::newRow("runtime folder open to others") << "0755"
                                                       << ""
                                                       << ""
                                                       << "fallback";
        QTest::newRow("runtime folder a symlink") << "symlink"
                                                  << ""
                                                  << ""
                                                  << "fallback";
        QTest::newRow("runtime folder missing") << "missing"
                                                << ""
                                                << ""
                                                << "fallback";
        QTest::newRow("runtime folder relative") << "relative"
                                                 << ""
                                                 << ""
                                                 << "fallback";
        QTest::newRow("runtime folder a file") << "file"
                                               << ""
                                               << ""
                                               << "fallback";
        QTest::newRow("runtime folder not set") << "unset"
                                                << ""
                                                << ""
                                                << "fallback";
        QTest::newRow("runtime folder someone else's") << "foreign"
                                                       << ""
                                                       << ""
                                                       << "fallback";
        QTest::newRow("own folder there already") << "unset"
                                                  << "private"
                                                  << ""
                                                  << "fallback";
        // The shared name taken or spoilt: the home folder, never no guard.
        QTest::newRow("own folder open to others") << "unset"
                                                   << "0755"
                                                   << ""
                                                   << "home";
        QTest::newRow("own folder a symlink") << "unset"
                                              << "symlink"
                                              << ""
                                              << "home";
        QTest::newRow("own folder someone else's") << "unset"
                                                   << "foreign"
                                                   << ""
                                                   << "home";
        QTest::newRow("own folder a file") << "unset"
                                           << "file"
                                           << ""
                                           << "home";
        QTest::newRow("home folder there already") << "unset"
                                                   << "foreign"
                                                   << "private"
                                                   << "home";
        // Both levels above the folder are absent and have to be made as well.
        QTest::newRow("home parent missing") << "unset"
                                             << "foreign"
                                             << "no parent"
                                             << "home";
        // The last candidate is judged as strictly as the others. When it fails too, there is no
        // folder at all.
        QTest::newRow("home folder open to others") << "unset"
                                                    << "foreign"
                                                    << "0755"
                                                    << "none";
        QTest::newRow("home folder a symlink") << "unset"
                                               << "foreign"
                                               << "symlink"
                                               << "none";
        QTest::newRow("home folder a file") << "unset"
                                            << "foreign"
                                            << "file"
                                            << "none";
        QTest::newRow("home parent a file") << "unset"
                                            << "foreign"
                                            << "parent a file"
                                            << "none";
    }
    void privateFolder() {
        QFETCH(QString, runtimeSetup);
        QFETCH(QString, fallbackSetup);
        QFETCH(QString, homeSetup);
        QFETCH(QString, expected);
        QTemporaryDir base;
        // The target of the symlinks is a private folder of the same user, so a row with a link
        // can fail only because it is a link.
        const QString elsewhere = base.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkdir(elsewhere));
        QFile::setPermissions(elsewhere, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // Puts the thing that `setup` names at `path`.
        auto make = [&](const QString& path, const QString& setup) -> bool {
            const QByteArray p = QFile::encodeName(path);
            // mkdir's mode is cut by the umask, so chmod sets the exact bits afterwards. The same
            // holds for 0755 below.
            if (setup == "private") return ::mkdir(p, 0700) == 0 && ::chmod(p, 0700) == 0;
            if (setup == "0755") return ::mkdir(p, 0700) == 0 && ::chmod(p, 0755) == 0;
            if (setup == "symlink") return QFile::link(elsewhere, path);
            if (setup == "file") return QFile(path).open(QIODevice::WriteOnly);
            // Mode 0700 like a good folder, so the owner is the only thing wrong with it.
            if (setup == "foreign") {
                if (::geteuid() != 0) return false;
                return ::mkdir(p, 0700) == 0 && ::chown(p, 65534, 65534) == 0;
            }
            // Reached with "" and "missing", among others: nothing is created, and that is what
            // the row asks for.
            return true;
        };
        // Stands here and not in the lambda, because QSKIP leaves the function it is written in,
        // and the lambda has to return a bool.
        if ((runtimeSetup == "foreign" || fallbackSetup == "foreign") && ::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");

        // Stays null for "unset", as if the variable did not exist. For "relative" no folder is
        // made; the path is refused for having no leading slash.
        QByteArray runtimeDir;
        if (runtimeSetup == "relative") {
            runtimeDir = "relative-runtime";
        } else if (runtimeSetup != "unset") {
            const QString path = base.filePath(QStringLiteral("runtime"));
            // "private/" is split: the folder is made as "private" under the plain path, and only
            // the text passed on gets the slash.
            const bool slash = runtimeSetup.endsWith(u'/');
            QVERIFY(make(path, slash ? runtimeSetup.chopped(1) : runtimeSetup));
            runtimeDir = QFile::encodeName(path) + (slash ? "/" : "");
        }
        // Has to be the name that PrivateFolder forms in the shared place: "pirum-" and the
        // effective user id, "pirum-0" for root.
        const QString own = base.filePath(QStringLiteral("pirum-%1").arg(::geteuid()));
        QVERIFY(make(own, fallbackSetup));
        // "<base>/state/cache" stands for ~/.cache; "no parent" leaves out
        // both levels.
        const QString homeParent = base.filePath(QStringLiteral("state/cache"));
        const QString home = homeParent + QStringLiteral("/pirum");
        // With a file in the place of state/cache, the folder below it can be neither found nor
        // made.
        if (homeSetup == "parent a file") {
            QVERIFY(QDir().mkdir(base.filePath(QStringLiteral("state"))));
            QVERIFY(make(homeParent, QStringLiteral("file")));
        } else if (homeSetup != "no parent") {
            // Makes both parent levels; whether the folder itself is there depends on homeSetup.
            QVERIFY(QDir().mkpath(homeParent));
            QVERIFY(make(home, homeSetup));
        }

        // All three places are passed as arguments, so the rows need no change to the environment
        // or to the real home folder. The base folder plays the shared place.
        const QByteArray folder = InstanceMarkDetail::PrivateFolder(
            runtimeDir, QFile::encodeName(base.path()), QFile::encodeName(homeParent));
        if (expected == "runtime") QCOMPARE(folder, QFile::encodeName(base.filePath("runtime")));
        if (expected == "fallback") {
            QCOMPARE(folder, QFile::encodeName(own));
            // Checked for a folder made by the call and for one that was there already: both end
            // up open to the owner only.
            QCOMPARE(modeOf(own) & 07777, mode_t(0700));
        }
        if (expected == "home") {
            QCOMPARE(folder, QFile::encodeName(home));
            QCOMPARE(modeOf(home) & 07777, mode_t(0700));
        }
        if (expected == "none") QCOMPARE(folder, QByteArray());
    }
};

int main(int argc, char** argv) {
    // Comes before any application object, since copyMain makes its own and may have to change the
    // user first. Other arguments are the test library's and go to qExec.
    if (argc == 4 && qstrcmp(argv[1], "--copy") == 0) return copyMain(argc, argv);
    QCoreApplication app(argc, argv);
    // The tests that stay in this process reach the mark through Application, so the object is
    // needed here too.
    TApplication application;
    InstanceMarkTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_instancemark.moc"
