/*
 * Speaks the browsers' native-messaging protocol on plain file descriptors, relays lines from the
 * instance socket, and puts the host manifests where each browser looks for them. Messages go
 * through a pair of loops that carry on after short reads and writes, so callers see a whole
 * message or a failure. HoldPort is a single-threaded poll loop over the browser's stream and the
 * socket, using the same message reader to notice that the port has closed. Installing asks for a
 * browser's folder first, then builds the manifest and compares it with the file already there.
 * Nothing is kept between calls.
 */
#include "Platform/System/BrowserHost.h"

#include "Platform/System/FileAccess.h"
#include "Platform/System/FileReplace.h"
#include "Platform/System/Folders.h"
#include "Platform/System/InstanceSocket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BrowserHost {

namespace {

// A pipe may hand over fewer bytes than asked, so this loops until the count is reached. End of
// stream part way is a failure, and a size of 0 succeeds without a read.
bool readFully(int fd, char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

bool writeFully(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

// lstat looks at the link itself, so a symbolic link whose target is gone still counts as
// existing.
bool exists(const PathBytes& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

} // namespace

QByteArray Manifest(Browser browser, const PathBytes& hostProgram) {
    QJsonObject m{{u"name"_qs, QString::fromLatin1(HostName)},
                  {u"description"_qs, u"Pirum: fills entry forms from its rows"_qs},
                  {u"path"_qs, QString::fromLocal8Bit(hostProgram)},
                  {u"type"_qs, u"stdio"_qs}};
    if (browser == Browser::Chromium)
        m.insert(u"allowed_origins"_qs, QJsonArray{QString::fromLatin1(ChromiumOrigin)});
    else
        m.insert(u"allowed_extensions"_qs, QJsonArray{QString::fromLatin1(FirefoxId)});
    return QJsonDocument(m).toJson();
}

bool CallerAllowed(const QStringList& arguments) {
    // Chromium: [origin] (and a window handle on some systems); Firefox:
    // [manifest path, extension id].
    if (!arguments.isEmpty() && arguments[0] == QLatin1String(ChromiumOrigin)) return true;
    return arguments.size() >= 2 && arguments[1] == QLatin1String(FirefoxId);
}

std::optional<QByteArray> ReadMessage(int fd, qsizetype limit) {
    std::uint32_t length = 0;
    if (!readFully(fd, reinterpret_cast<char*>(&length), sizeof length)) return std::nullopt;
    // Checked before the buffer is allocated, so the sender's number cannot ask for up to 4 GiB.
    // The body stays unread on refusal, so the stream is no longer at a message boundary and the
    // caller has to stop reading it.
    if (qsizetype(length) > limit) return std::nullopt;
    QByteArray data(qsizetype(length), Qt::Uninitialized);
    if (!readFully(fd, data.data(), data.size())) return std::nullopt;
    return data;
}

bool WriteMessage(int fd, const QByteArray& json) {
    const auto length = std::uint32_t(json.size());
    return writeFully(fd, reinterpret_cast<const char*>(&length), sizeof length) &&
           writeFully(fd, json.constData(), json.size());
}

bool IsBrowserId(const QByteArray& id) {
    if (id.isEmpty() || id.size() > 64) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-';
    });
}

void HoldPort(int in, const QByteArray& path, const QByteArray& hello,
              const std::function<bool(const QByteArray& line)>& line) {
    using namespace InstanceSocket;
    std::unique_ptr<Connection> pirum;
    QByteArray pending;
    // Already due, so the first attempt is made at once.
    auto nextTry = Clock::now();
    for (;;) {
        if (!pirum && Clock::now() >= nextTry) {
            pirum = std::make_unique<Connection>(path, Clock::now() + Timeout);
            if (!pirum->connected() || !pirum->send(hello)) pirum.reset();
            // Half a line left from the former connection must not be joined to the first line of
            // the new one.
            pending.clear();
            nextTry = Clock::now() + RetryInterval;
        }
        // poll skips a negative descriptor and leaves its revents 0, so without a connection only
        // the browser's end is watched.
        pollfd p[2] = {{in, POLLIN, 0}, {pirum ? pirum->descriptor() : -1, POLLIN, 0}};
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(nextTry - Clock::now());
        // With a connection there is nothing to retry, so the wait has no limit. Otherwise the
        // cast cuts off part milliseconds, and the added 1 makes up for it: with 0.4 ms left, the
        // wait is 1 ms instead of a run of zero-length polls until nextTry.
        const int r = ::poll(p, 2, pirum ? -1 : int(std::max<qint64>(wait.count(), 0) + 1));
        if (r < 0 && errno != EINTR) return;
        if (r <= 0) continue;
        if (p[0].revents) {
            // The browser says nothing more on the port; its end is ours.
            if (!ReadMessage(in, 64 * 1024)) return;
        }
        if (pirum && p[1].revents) {
            char buffer[512];
            const ssize_t n = ::recv(pirum->descriptor(), buffer, sizeof buffer, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) {
                pirum.reset(); // ended: tried again after a while
                continue;
            }
            pending.append(buffer, n);
            // One recv may bring several lines or part of one: "a\nb" hands over "a" and keeps "b"
            // for the next round.
            for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
                const QByteArray one = pending.left(end);
                pending.remove(0, end + 1);
                if (!line(one)) return;
            }
            // Only an unfinished line is left here, so this bounds what a peer that sends no line
            // break can make us hold.
            if (pending.size() > MaxHeldLine) pirum.reset();
        }
    }
}

std::optional<PathBytes> UserManifestFolder(Browser browser, const PathBytes& home) {
    if (browser == Browser::Chromium) {
        const PathBytes config = home + "/.config/chromium";
        if (QStandardPaths::findExecutable(u"chromium"_qs).isEmpty() && !exists(config))
            return std::nullopt;
        return config + "/NativeMessagingHosts";
    }
    const PathBytes mozilla = home + "/.mozilla";
    if (QStandardPaths::findExecutable(u"firefox-esr"_qs).isEmpty() &&
        QStandardPaths::findExecutable(u"firefox"_qs).isEmpty() && !exists(mozilla))
        return std::nullopt;
    return mozilla + "/native-messaging-hosts";
}

QList<PathBytes> InstallUserManifests(const PathBytes& home, const PathBytes& hostProgram) {
    QList<PathBytes> written;
    for (Browser browser : {Browser::Chromium, Browser::Firefox}) {
        const auto folder = UserManifestFolder(browser, home);
        if (!folder) continue;
        const PathBytes file = *folder + '/' + HostName + ".json";
        const QByteArray manifest = Manifest(browser, hostProgram);
        if (exists(file)) {
            // Ours is a host of this name whose program is one of ours.
            const auto old = FileAccess::ReadWhole(file, 64 * 1024);
            // An unreadable file is left alone, and one that already has these bytes is neither
            // rewritten nor reported as written.
            if (!old.bytes || *old.bytes == manifest) continue;
            const QJsonObject o = QJsonDocument::fromJson(*old.bytes).object();
            // Text that is not a JSON object gives an empty name and path here, and so counts as
            // not ours. The slash in the comparison makes the whole file name match: a host in
            // another folder is updated, one called "my-pirum-browser-host" is not.
            const QString path = o[u"path"].toString();
            if (o[u"name"].toString() != QLatin1String(HostName) ||
                !path.endsWith(u'/' + QLatin1String(HostProgram)))
                continue;
        } else if (Folders::MakePath(*folder) != 0) {
            continue;
        }
        if (ReplaceFile(file, manifest) == 0) written << file;
    }
    return written;
}

} // namespace BrowserHost
