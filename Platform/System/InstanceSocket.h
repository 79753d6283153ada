#pragma once
// The socket on which the copy that holds the mark answers a later start
// and our other programs. A request is one line: a word and, after one
// blank, its argument. The layer that serves a word registers it (Serve); a
// word nobody serves is dropped unanswered. The guard serves "query\n",
// answered with "TApplication\0<title>\0", and "activate\n" or "activate
// <token>\n", which brings the copy forward, the token being the later
// start's activation token (SysCtrls/TSingleInstance.h). A word served held
// (ServeHeld) keeps its connection open for this side's lines. Both sides bound
// what they read and how long they wait, so a stuck peer holds up nobody for
// more than a second. Only this user's processes are answered or asked.
#include <QByteArray>
#include <QObject>
#include <chrono>
#include <functional>
#include <optional>
#include <sys/types.h>

class QSocketNotifier;

namespace InstanceSocket {

using Clock = std::chrono::steady_clock;
constexpr auto Timeout = std::chrono::milliseconds(1000);
constexpr qsizetype MaxRequest = 300; // "activate", a blank, a token of up to 255 bytes
constexpr qsizetype MaxAnswer = 1024; // a class name and a file name fit easily
inline const QByteArray QueryRequest = "query\n";
inline const QByteArray ActivateRequest = "activate";
inline const QByteArray ApplicationClass = "TApplication";

// A client connection to a running copy's socket, checked to belong to this
// user. Closed when it goes out of scope.
class Connection {
public:
    Connection(const QByteArray& path, Clock::time_point deadline);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool connected() const { return fd_ >= 0; }
    pid_t peerPid() const { return pid_; }
    // For a connection held open (ServeHeld): what to wait on for its lines.
    int descriptor() const { return fd_; }

    bool send(const QByteArray& data);
    // Reads until the peer closes, at most `limit` bytes; false when it sends
    // more, fails or takes too long.
    bool receiveAll(QByteArray& out, qsizetype limit);

private:
    bool wait(short events);
    int socketError();
    void close();

    int fd_ = -1;
    pid_t pid_ = 0;
    Clock::time_point deadline_;
};

// What a word does: gets the request's argument (empty when the word came
// alone) and gives the answer, sent before the connection closes (empty:
// none). Runs in the event loop of the copy that listens.
using Handler = std::function<QByteArray(const QByteArray& argument)>;

// Serves `word` on every socket of this process from now on; a word served
// again takes the new handler, a null handler takes the word away. False
// for a word that cannot be one (empty, or with a blank, a line break or a
// zero byte).
// A request line of this word may be `longest` bytes long (a form's fields
// for a fill); MaxRequest for the rest.
bool Serve(const QByteArray& word, Handler handler, qsizetype longest = MaxRequest);

// A connection the copy that listens keeps open after its request line, to
// send lines to while the peer runs (a browser's host waiting to be asked to
// fill its page). It closes, calls OnClosed once and is deleted soon after
// when the peer closes or sends anything more, or leaves more than
// MaxHeldBacklog bytes unread; a peer that is gone thus goes too.
constexpr int MaxHeld = 8;
constexpr qsizetype MaxHeldBacklog = 64 * 1024;

class Held : public QObject {
public:
    explicit Held(int fd);
    ~Held() override;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    bool Open() const { return fd_ >= 0; }
    // Queues `data` for the peer; false, and closed, when it cannot go.
    bool Send(const QByteArray& data);
    void Close();
    std::function<void()> OnClosed;

private:
    void readable();
    void writable();

    int fd_;
    QSocketNotifier* readNotifier_;
    QSocketNotifier* writeNotifier_;
    QByteArray out_;
};

// Gets a held word's argument and its connection, which the handler keeps
// (a QPointer) or closes.
using HeldHandler = std::function<void(const QByteArray& argument, Held* connection)>;

// Serves `word` with connections held open: at most MaxHeld at a time,
// further ones are closed at once. A request line with anything after it
// is dropped. The same words as Serve; a null handler takes the word away.
bool ServeHeld(const QByteArray& word, HeldHandler handler);

// The answer to one request line (without its line break) as the socket
// gives it; nothing when no one serves its word, or serves it held.
std::optional<QByteArray> Answer(const QByteArray& line);

// Answers on `path` from the event loop, for as long as the process runs,
// whatever words are served when a request comes. Any socket file at `path`
// is replaced. False when it cannot listen.
bool Listen(const QByteArray& path);

} // namespace InstanceSocket
