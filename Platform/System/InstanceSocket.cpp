#include "Platform/System/InstanceSocket.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace InstanceSocket {

namespace {

int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Never negative, because poll takes a negative timeout as wait forever; a deadline already
    // past gives 0, a check without waiting.
    return left.count() > 0 ? int(left.count()) : 0;
}

// `path` as a socket address; false when it is too long for one.
bool toAddress(const QByteArray& path, sockaddr_un& address) {
    address = {};
    // The >= leaves room for the closing NUL: with the 108 bytes Linux gives sun_path, a path of
    // 107 still fits.
    if (path.size() >= qsizetype(sizeof address.sun_path)) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// Sends what `out` holds without blocking, taking off what went.
enum class Sent { All, Later, Failed };
Sent sendPending(int fd, QByteArray& out) {
    while (!out.isEmpty()) {
        const ssize_t n = ::send(fd, out.constData(), size_t(out.size()), MSG_NOSIGNAL);
        if (n > 0)
            out.remove(0, n);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && errno == EAGAIN)
            return Sent::Later; // a full socket buffer waits its turn
        else
            return Sent::Failed;
    }
    return Sent::All;
}

// Who is at the other end; an unknown peer counts as no user (uid -1, pid 0).
ucred peerOf(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return {0, uid_t(-1), 0};
    return peer;
}

struct Served {
    Handler handler;
    qsizetype longest = MaxRequest;
    HeldHandler held;
};

int heldCount = 0; // connections held open now

std::map<QByteArray, Served>& served() {
    static std::map<QByteArray, Served> words;
    return words;
}

// How long a request line may be: its word's own limit once the word is
// known, the common one until then.
qsizetype longestLine(const QByteArray& in) {
    qsizetype end = 0;
    while (end < in.size() && in[end] != ' ' && in[end] != '\n')
        ++end;
    if (end == in.size()) return MaxRequest;
    const auto it = served().find(in.left(end));
    return it == served().end() ? MaxRequest : std::max(MaxRequest, it->second.longest);
}

// The first copy's side of one connection: one request line, answered or
// dropped within the time limit. Deletes itself when done.
class Request : public QObject {
public:
    explicit Request(int fd)
        : QObject(QCoreApplication::instance()), fd_(fd),
          notifier_(fd, QSocketNotifier::Read, this) {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { readable(); });
        QTimer::singleShot(Timeout, this, [this] { finish(); });
    }
    ~Request() override {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    void readable() {
        bool ended = false;
        char buffer[4096];
        // Only what came since the last look is searched for the line's end.
        while (end_ < 0 && in_.size() <= longestLine(in_)) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n > 0) {
                const void* newline = std::memchr(buffer, '\n', size_t(n));
                if (newline) end_ = in_.size() + (static_cast<const char*>(newline) - buffer);
                in_.append(buffer, n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                ended = !(n < 0 && errno == EAGAIN); // closed, or failed
                break;
            }
        }
        const qsizetype end = end_;
        const qsizetype longest = longestLine(in_);
        if (end < 0) {
            if (ended || in_.size() > longest) finish();
            return;
        }
        if (end > longest) {
            finish();
            return;
        }
        if (hold(in_.left(end), in_.size() > end + 1)) return;
        answer(in_.left(end));
    }

    // A held word's line: the connection goes to its handler. False for
    // any other word.
    bool hold(const QByteArray& line, bool more) {
        const qsizetype blank = line.indexOf(' ');
        const auto it = served().find(blank < 0 ? line : line.left(blank));
        if (it == served().end() || !it->second.held) return false;
        // A peer that does not wait for us is no peer to hold; nor one too many.
        if (!more && heldCount < MaxHeld) {
            const HeldHandler handler = it->second.held;
            notifier_.setEnabled(false);
            auto* held = new Held(fd_);
            fd_ = -1;
            handler(blank < 0 ? QByteArray() : line.mid(blank + 1), held);
        }
        finish();
        return true;
    }

    void answer(const QByteArray& line) {
        notifier_.setEnabled(false);
        const std::optional<QByteArray> reply = Answer(line);
        // The handler may have run the event loop past this request's time.
        if (!reply || reply->isEmpty() || fd_ < 0) {
            finish();
            return;
        }
        out_ = *reply;
        writable();
    }

    // Sends the answer, then closes; a full socket buffer waits its turn.
    void writable() {
        if (sendPending(fd_, out_) == Sent::Later) {
            if (!writeNotifier_) {
                writeNotifier_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
                connect(writeNotifier_, &QSocketNotifier::activated, this, [this] { writable(); });
            }
            return;
        }
        finish();
    }

    // Can run more than once, for instance when the timer fires before the deletion. The notifiers
    // go off before the descriptor closes, and -1 keeps the destructor from closing a number
    // already reused. Deletion is deferred because the call may come from a signal of a notifier
    // this object owns.
    void finish() {
        notifier_.setEnabled(false);
        if (writeNotifier_) writeNotifier_->setEnabled(false);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        deleteLater();
    }

    int fd_;
    QSocketNotifier notifier_;
    QSocketNotifier* writeNotifier_ = nullptr;
    QByteArray in_;
    qsizetype end_ = -1; // where the request line ends in `in_`
    QByteArray out_;
};

} // namespace

// Every failure leaves fd_ at -1, which is how connected() reports it; pid_ is set once the peer
// has passed the check.
Connection::Connection(const QByteArray& path, Clock::time_point deadline) : deadline_(deadline) {
    sockaddr_un address;
    if (!toAddress(path, address)) return;
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return;
    // A full backlog (a copy that accepts nothing) fails at once with
    // EAGAIN rather than waiting.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
        !(errno == EINPROGRESS && wait(POLLOUT) && socketError() == 0)) {
        close();
        return;
    }
    // The kernel supplies these credentials, so the peer cannot choose them; a failed lookup
    // yields uid -1 and is refused here too.
    const ucred peer = peerOf(fd_);
    if (peer.uid != ::geteuid() || peer.pid <= 0) {
        close();
        return;
    }
    pid_ = peer.pid;
}

Connection::~Connection() {
    close();
}

// Continues after partial writes. False can come after some bytes have already gone out.
bool Connection::send(const QByteArray& data) {
    qsizetype sent = 0;
    while (fd_ >= 0 && sent < data.size()) {
        const ssize_t n =
            ::send(fd_, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else if (!(n < 0 && errno == EAGAIN && wait(POLLOUT)))
            return false;
    }
    return fd_ >= 0;
}

// Appends to `out`, which on false may hold a partial answer or run past `limit` by up to one
// buffer. Exactly `limit` bytes followed by a close still succeeds.
bool Connection::receiveAll(QByteArray& out, qsizetype limit) {
    char buffer[256];
    while (fd_ >= 0) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n == 0) return true;
        if (n > 0) {
            out.append(buffer, n);
            if (out.size() > limit) return false;
        } else if (errno == EINTR) {
            continue;
        } else if (errno != EAGAIN || !wait(POLLIN)) {
            return false;
        }
    }
    return false;
}

// The time left is worked out anew after each interruption, so signals cannot stretch the
// deadline. An error or hang-up also counts as ready, and the caller's next socket call reports
// it.
bool Connection::wait(short events) {
    pollfd p{fd_, events, 0};
    for (;;) {
        const int r = ::poll(&p, 1, remainingMs(deadline_));
        if (r > 0) return true;
        if (r == 0 || errno != EINTR) return false;
    }
}

// Poll tells that a pending connect has finished, not whether it succeeded; this fetches the
// outcome, 0 for success.
int Connection::socketError() {
    int error = 0;
    socklen_t size = sizeof error;
    return ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 ? error : -1;
}

void Connection::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Held::Held(int fd)
    : QObject(QCoreApplication::instance()), fd_(fd),
      readNotifier_(new QSocketNotifier(fd, QSocketNotifier::Read, this)),
      writeNotifier_(new QSocketNotifier(fd, QSocketNotifier::Write, this)) {
    ++heldCount;
    writeNotifier_->setEnabled(false);
    connect(readNotifier_, &QSocketNotifier::activated, this, [this] { readable(); });
    connect(writeNotifier_, &QSocketNotifier::activated, this, [this] { writable(); });
}

Held::~Held() {
    if (fd_ >= 0) {
        ::close(fd_);
        --heldCount;
    }
}

bool Held::Send(const QByteArray& data) {
    if (fd_ < 0) return false;
    if (out_.size() + data.size() > MaxHeldBacklog) {
        Close();
        return false;
    }
    out_ += data;
    writable();
    return fd_ >= 0;
}

void Held::Close() {
    if (fd_ < 0) return;
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    ::close(fd_);
    fd_ = -1;
    --heldCount;
    out_.clear();
    deleteLater();
    if (const auto closed = std::move(OnClosed)) closed();
}

void Held::readable() {
    // The peer only listens: its end, or anything it says, ends the connection.
    char byte;
    const ssize_t n = ::recv(fd_, &byte, 1, MSG_PEEK);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    Close();
}

void Held::writable() {
    if (fd_ < 0) return;
    switch (sendPending(fd_, out_)) {
    case Sent::Later:
        writeNotifier_->setEnabled(true);
        return;
    case Sent::Failed:
        Close();
        return;
    case Sent::All:
        writeNotifier_->setEnabled(false);
        return;
    }
}

namespace {
bool isWord(const QByteArray& word) {
    return !word.isEmpty() && !word.contains(' ') && !word.contains('\n') && !word.contains('\0');
}
} // namespace

bool Serve(const QByteArray& word, Handler handler, qsizetype longest) {
    if (!isWord(word)) return false;
    if (handler)
        served()[word] = {std::move(handler), longest, {}};
    else
        served().erase(word);
    return true;
}

bool ServeHeld(const QByteArray& word, HeldHandler handler) {
    if (!isWord(word)) return false;
    if (handler)
        served()[word] = {{}, MaxRequest, std::move(handler)};
    else
        served().erase(word);
    return true;
}

std::optional<QByteArray> Answer(const QByteArray& line) {
    const qsizetype blank = line.indexOf(' ');
    const auto it = served().find(blank < 0 ? line : line.left(blank));
    if (it == served().end() || !it->second.handler) return std::nullopt;
    // A copy: the handler may serve its own word anew.
    const Handler handler = it->second.handler;
    return handler(blank < 0 ? QByteArray() : line.mid(blank + 1));
}

bool Listen(const QByteArray& path) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    ::unlink(path.constData());
    // Bound under a name of its own and made the user's alone before it takes
    // the real name: it is never open to anyone else, even for a moment.
    const QByteArray staging = path + ".new";
    sockaddr_un address;
    if (!toAddress(staging, address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    ::unlink(staging.constData());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(staging.constData(), 0700) != 0 || ::listen(fd, 50) != 0 ||
        ::rename(staging.constData(), path.constData()) != 0) {
        ::close(fd);
        ::unlink(staging.constData());
        return false;
    }
    // Kept open until the process ends.
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd] {
        for (;;) {
            const int peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (peer < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;
            }
            if (peerOf(peer).uid == ::geteuid())
                new Request(peer);
            else
                ::close(peer);
        }
    });
    return true;
}

} // namespace InstanceSocket
