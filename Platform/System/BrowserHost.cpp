#include "Platform/System/BrowserHost.h"

#include "Platform/System/FileAccess.h"
#include "Platform/System/FileReplace.h"
#include "Platform/System/Folders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace BrowserHost {

namespace {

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
            if (!old.bytes || *old.bytes == manifest) continue;
            const QJsonObject o = QJsonDocument::fromJson(*old.bytes).object();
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
