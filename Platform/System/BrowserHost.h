#pragma once
// The browsers' side of the whole-form fill: our native-messaging host, the
// extension ids it answers, the manifests that tell each browser where the
// host is, and the messages' framing on the host's standard streams.
#include "Base/PathBytes.h"

#include <QByteArray>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace BrowserHost {

inline constexpr const char* HostName = "io.github.pirum.fill";
inline constexpr const char* HostProgram = "pirum-browser-host";
// Pinned: Chromium's by the key in the extension's manifest, Firefox's by
// its gecko id.
inline constexpr const char* ChromiumOrigin =
    "chrome-extension://omgdnbekpoafgmihcfocnkcadnknhcgn/";
inline constexpr const char* FirefoxId = "browser-fill@pirum.github.io";

enum class Browser { Chromium, Firefox };

// The host manifest for `browser`, naming `hostProgram` (an absolute path).
QByteArray Manifest(Browser browser, const PathBytes& hostProgram);

// Whether the caller the browser names on the host's command line is our
// extension: Chromium passes its origin, Firefox the manifest's path and
// the extension's id.
bool CallerAllowed(const QStringList& arguments);

// One message: its length in four bytes of this machine's order, then that
// much UTF-8 JSON. Nothing at the end of the stream, on a read error, or for
// a message over `limit` bytes.
std::optional<QByteArray> ReadMessage(int fd, qsizetype limit);
bool WriteMessage(int fd, const QByteArray& json);

// The name a browser gives itself on its port to us: 1 to 64 letters,
// digits and hyphens (a UUID), so it fits a request line as it is.
bool IsBrowserId(const QByteArray& id);

// A browser's port held open: connects to the instance socket at `path`,
// sends `hello` and passes each line that comes back (without its line
// break, at most MaxHeldLine bytes) to `line`; while the socket is not there
// or ends (Pirum not started, ended, restarted) it tries again every
// RetryInterval. Returns once the browser closes the port (the end of `in`)
// or `line` fails. What the browser sends on the port is read and dropped.
inline constexpr auto RetryInterval = std::chrono::seconds(2);
inline constexpr qsizetype MaxHeldLine = 256;
void HoldPort(int in, const QByteArray& path, const QByteArray& hello,
              const std::function<bool(const QByteArray& line)>& line);

// Where this user's `browser` reads host manifests, when that browser is
// installed (its program on the PATH or its folder in the home).
std::optional<PathBytes> UserManifestFolder(Browser browser, const PathBytes& home);

// Writes the manifest naming `hostProgram` into each installed browser's
// folder of this user. A file there that is not ours (another name, or a
// host of another program) is never overwritten. Returns the files written.
QList<PathBytes> InstallUserManifests(const PathBytes& home, const PathBytes& hostProgram);

} // namespace BrowserHost
