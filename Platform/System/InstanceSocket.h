#pragma once
// The socket on which the copy that holds the mark answers later starts:
// "query\n" gets "TApplication\0<title>\0"; "activate\n" or
// "activate <token>\n" brings the copy forward, the token being the later
// start's activation token. Both sides bound what they read and how long they
// wait, so a stuck peer holds up nobody for more than a second. Only this
// user's processes are answered or asked.
#include <QByteArray>
#include <chrono>
#include <functional>
#include <sys/types.h>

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

// Answers on `path` from the event loop, for as long as the process runs:
// a query with `title()`, an activation by calling `activate` with the token
// as sent (empty when there was none). Any socket file at `path` is replaced.
// False when it cannot listen.
bool Listen(const QByteArray& path, std::function<QByteArray()> title,
            std::function<void(const QByteArray& token)> activate);

} // namespace InstanceSocket
