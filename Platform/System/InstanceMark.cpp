#include "Platform/System/InstanceMark.h"

#include "Platform/System/DesktopSession.h"
#include "Platform/System/InstanceSocket.h"
#include "Platform/System/Log.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The mark is an exclusive flock on "<folder>/<name>.lock"; the copy that holds
// it answers on "<folder>/<name>.sock" (InstanceSocket.h).

namespace {

using namespace InstanceSocket;
const char* const UnguardedMessage = "自分専用のフォルダーを用意できないため、二つ目のコピーの起動"
                                     "を防げません。このまま起動します。";

QByteArray withoutTrailingSlashes(QByteArray path) {
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// Why `path` is not a private folder of this user's, or empty when it is.
QString folderRefusal(const QByteArray& path) {
    struct stat st;
    if (!path.startsWith('/') || path.contains('\0')) return QStringLiteral("not an absolute path");
    if (::lstat(path.constData(), &st) != 0) return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) return QStringLiteral("not a folder (a link or a file)");
    if (st.st_uid != ::geteuid()) return QStringLiteral("owned by uid %1").arg(st.st_uid);
    if ((st.st_mode & 07777) != 0700)
        return QStringLiteral("mode %1, not 0700").arg(st.st_mode & 07777, 4, 8, QChar(u'0'));
    return {};
}

// Whether `path` is a private folder; says why not in the log.
bool isPrivateFolder(const QByteArray& path) {
    const QString refusal = folderRefusal(path);
    if (refusal.isEmpty()) return true;
    qCInfo(lcInstance).noquote() << "folder" << QFile::decodeName(path) << "refused:" << refusal;
    return false;
}

// Creates `path` 0700 when it is missing; whether it is a private folder.
bool createPrivateFolder(const QByteArray& path) {
    if (!path.startsWith('/') || path.contains('\0')) return isPrivateFolder(path);
    if (::mkdir(path.constData(), 0700) == 0) {
        // The umask may have taken bits that the check below insists on.
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            (void)::fchmod(fd, 0700);
            ::close(fd);
        }
    }
    return isPrivateFolder(path);
}

// The mark's file name stem, or empty when the name cannot be one.
QByteArray fileStem(const AnsiString& name) {
    const QByteArray stem = QFile::encodeName(Cp932::decode(name));
    if (stem.isEmpty() || stem == "." || stem == ".." || stem.contains('/') || stem.contains('\0'))
        return {};
    return stem;
}

QByteArray marksFolder() {
    return InstanceMarkDetail::PrivateFolder(qgetenv("XDG_RUNTIME_DIR"), "/tmp",
                                             InstanceMarkDetail::HomeParent());
}

QByteArray socketIn(const QByteArray& folder, const QByteArray& stem) {
    return folder + '/' + stem + ".sock";
}

// A query's answer: the class name and the title.
bool readQueryAnswer(const QByteArray& answer, AnsiString& className, AnsiString& text) {
    const QList<QByteArray> fields = answer.split('\0');
    if (fields.size() != 3 || !fields[2].isEmpty()) return false;
    className = fields[0];
    text = fields[1];
    return true;
}

class PosixInstanceMark final : public TInstanceMark {
public:
    explicit PosixInstanceMark(TInstanceMarkHost host) : host_(std::move(host)) {}

    TTake Take(const AnsiString& name) override {
        const QByteArray stem = fileStem(name);
        if (stem.isEmpty()) return unmarked(name, "the name cannot be a file name");
        const QByteArray folder = marksFolder();
        if (folder.isEmpty()) {
            qCInfo(lcInstance) << "no private folder for the mark: the guard is off";
            // Never silently: the user learns that a second copy may run.
            if (!toldUnguarded_ && host_.Warn) {
                toldUnguarded_ = true;
                host_.Warn(QString::fromUtf8(UnguardedMessage));
            }
            return TTake::tkFailed;
        }
        const QByteArray lockPath = folder + '/' + stem + ".lock";
        const QByteArray socket = socketIn(folder, stem);

        const int fd = ::open(lockPath.constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
        if (fd < 0) return unmarked(lockPath, std::strerror(errno));
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return unmarked(lockPath, "not a plain file");
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error != EWOULDBLOCK) return unmarked(lockPath, std::strerror(error));
            qCInfo(lcInstance).noquote()
                << "mark" << QFile::decodeName(lockPath) << "held by a running copy";
            remember(socket);
            return TTake::tkHeld;
        }
        // The descriptor stays open on purpose: the mark lasts until the
        // process ends, and the system lets it go even after a crash.
        qCInfo(lcInstance).noquote() << "mark" << QFile::decodeName(lockPath) << "taken";
        // The copy then runs unfindable, but still marked.
        if (!InstanceSocket::Listen(socket))
            qCInfo(lcInstance).noquote() << "socket" << QFile::decodeName(socket)
                                         << "not listening - a second start cannot find this copy";
        return TTake::tkTaken;
    }

    bool FindRunning(const AnsiString& name) override {
        const QByteArray socket = InstanceSocketPath(name);
        if (socket.isEmpty()) return false;
        // Only a copy that holds the mark listens there; the peer checks of
        // the connection hold as for every request.
        if (!Connection(socket, Clock::now() + Timeout).connected()) return false;
        qCInfo(lcInstance).noquote() << "a running copy answers at" << QFile::decodeName(socket);
        remember(socket);
        return true;
    }

    void EnumWindows(const std::function<bool(CopyWindow)>& proc) override {
        for (const QByteArray& path : running_) {
            Window window;
            window.socketPath = path;
            Connection c(path, Clock::now() + Timeout);
            if (!c.connected()) continue; // a stale socket or a stuck copy
            QByteArray answer;
            if (c.peerPid() == ::getpid()) {
                // Our own window; asking ourselves over the socket would only wait.
                answer = Answer(QueryRequest.chopped(1)).value_or(QByteArray());
            } else if (!c.send(QueryRequest) || !c.receiveAll(answer, MaxAnswer)) {
                continue;
            }
            if (!readQueryAnswer(answer, window.className, window.text)) continue;
            const CopyWindow handle = c.peerPid();
            windows_[handle] = window;
            if (!proc(handle)) return;
        }
    }

    AnsiString ClassName(CopyWindow window) override {
        const auto it = windows_.find(window);
        return it == windows_.end() ? AnsiString() : it->second.className;
    }

    AnsiString WindowText(CopyWindow window) override {
        const auto it = windows_.find(window);
        return it == windows_.end() ? AnsiString() : it->second.text;
    }

    CopyWindow ApplicationHandle() override { return ::getpid(); }

    void SetForegroundWindow(CopyWindow window) override {
        const auto it = windows_.find(window);
        if (it == windows_.end()) return;
        Connection c(it->second.socketPath, Clock::now() + Timeout);
        // A copy that has ended since, or another one in its place, is left alone.
        if (!c.connected() || c.peerPid() != window) return;
        // The token lets a Wayland compositor accept the request as the user's.
        const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
        const bool withToken = DesktopSession::IsActivationToken(token);
        c.send(ActivateRequest + (withToken ? ' ' + token : QByteArray()) + '\n');
    }

private:
    struct Window {
        QByteArray socketPath;
        AnsiString className;
        AnsiString text;
    };

    static TTake unmarked(const QByteArray& lockPath, const char* why) {
        qCInfo(lcInstance).noquote()
            << "mark" << QFile::decodeName(lockPath) << "not taken:" << why << "- the guard is off";
        return TTake::tkFailed;
    }

    // A running copy's socket, for EnumWindows to ask; each once.
    void remember(const QByteArray& socketPath) {
        if (std::find(running_.begin(), running_.end(), socketPath) == running_.end())
            running_.push_back(socketPath);
    }

    TInstanceMarkHost host_;
    bool toldUnguarded_ = false;
    std::vector<QByteArray> running_; // sockets of the marks found held
    std::map<CopyWindow, Window> windows_;
};

} // namespace

std::unique_ptr<TInstanceMark> NewSystemInstanceMark(TInstanceMarkHost host) {
    // A mark taken stays taken after this object goes: its file is never closed.
    return std::make_unique<PosixInstanceMark>(std::move(host));
}

PathBytes InstanceSocketPath(const AnsiString& name) {
    const QByteArray stem = fileStem(name);
    if (stem.isEmpty()) return {};
    const QByteArray folder = marksFolder();
    return folder.isEmpty() ? QByteArray() : socketIn(folder, stem);
}

namespace InstanceMarkDetail {

PathBytes PrivateFolder(const PathBytes& runtimeDir, const PathBytes& fallbackParent,
                        const PathBytes& homeParent) {
    const auto chosen = [](const QByteArray& folder) {
        qCInfo(lcInstance).noquote() << "marks in" << QFile::decodeName(folder);
        return folder;
    };
    const QByteArray runtime = withoutTrailingSlashes(runtimeDir);
    if (runtime.isEmpty())
        qCInfo(lcInstance) << "XDG_RUNTIME_DIR not set";
    else if (isPrivateFolder(runtime))
        return chosen(runtime);
    const QByteArray shared = withoutTrailingSlashes(fallbackParent) + "/pirum-" +
                              QByteArray::number(qulonglong(::geteuid()));
    if (createPrivateFolder(shared)) return chosen(shared);
    // Someone else may have taken the shared name first: the user's home
    // is the user's own.
    const QByteArray home = withoutTrailingSlashes(homeParent);
    if (!home.startsWith('/') || home.contains('\0')) {
        qCInfo(lcInstance) << "no home folder for the marks (HOME and XDG_STATE_HOME unset)";
        return {};
    }
    if (::mkdir(home.constData(), 0700) != 0 && errno == ENOENT) {
        // Its parents too (~/.local/state on a fresh account).
        for (qsizetype at = home.indexOf('/', 1); at > 0; at = home.indexOf('/', at + 1))
            (void)::mkdir(home.left(at).constData(), 0700);
        (void)::mkdir(home.constData(), 0700);
    }
    const QByteArray own = home + "/pirum";
    return createPrivateFolder(own) ? chosen(own) : QByteArray();
}

PathBytes HomeParent() {
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    if (state.startsWith('/')) return state;
    const QByteArray home = qgetenv("HOME");
    return home.startsWith('/') ? withoutTrailingSlashes(home) + "/.cache" : QByteArray();
}

} // namespace InstanceMarkDetail
