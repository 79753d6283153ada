/*
 * Builds folder paths and judges them from what stat and access report, keeping no state between
 * calls. Refusal runs Untrusted first and adds the write check; the two text-returning checks use
 * an empty string for success, so callers test isEmpty.
 */
#include "Platform/System/Folders.h"

#include "Platform/System/FileAccess.h"

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Folders {

int MakePath(const PathBytes& folder) {
    // Each prefix that ends before a slash is made in turn: "/a/b" gives "/a" at i = 2, then
    // "/a/b" at i = 4. Starting at 1 skips the root's slash.
    for (qsizetype i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && folder[i] != '/') continue;
        // EEXIST also comes back for a plain file, so 0 does not prove the last part is a folder.
        if (::mkdir(folder.left(i).constData(), 0700) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

QString Refusal(const PathBytes& folder) {
    if (QString why = Untrusted(folder); !why.isEmpty()) return why;
    // Creating files in a folder needs search permission as well as write; access tests with the
    // real uid.
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return QStringLiteral("not writable by this user");
    return {};
}

QString Untrusted(const PathBytes& folder) {
    struct stat st;
    // stat follows links, so a link is judged by its target.
    if (::stat(folder.constData(), &st) != 0)
        return QStringLiteral("not there (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(st.st_mode)) return QStringLiteral("not a folder");
    if (!FileAccess::TrustedOwner(st.st_uid))
        return QStringLiteral("owned by another user (uid %1)").arg(st.st_uid);
    if (st.st_mode & S_IWGRP) return QStringLiteral("writable by its group");
    if (st.st_mode & S_IWOTH) return QStringLiteral("writable by others");
    // A sticky folder is a shared one, such as /tmp.
    if (st.st_mode & S_ISVTX) return QStringLiteral("sticky (a shared folder)");
    return {};
}

PathBytes UserHome() {
    // The record is the C library's, and a later lookup may overwrite it.
    const passwd* pw = ::getpwuid(::getuid());
    return pw ? PathBytes(pw->pw_dir) : PathBytes();
}

bool IsFile(const PathBytes& path) {
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace Folders
