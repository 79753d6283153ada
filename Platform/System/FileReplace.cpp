#include "Platform/System/FileReplace.h"

#include "Platform/System/FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileAccess;

namespace {

PathBytes folderOf(const PathBytes& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? PathBytes(".") : slash == 0 ? PathBytes("/") : path.left(slash);
}

// The file that the links at `path` lead to (`path` itself when it is no
// link), whether it exists or not.
int followLinks(const PathBytes& path, PathBytes& target) {
    target = path;
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::lstat(target.constData(), &st) != 0) return errno == ENOENT ? 0 : errno;
        if (!TrustedOwner(st.st_uid)) return OthersFile;
        if (!S_ISLNK(st.st_mode)) return 0;
        if (hops == 40) return ELOOP;
        char next[PATH_MAX];
        const ssize_t n = ::readlink(target.constData(), next, sizeof next);
        if (n < 0) return errno;
        const PathBytes link(next, n);
        target = link.startsWith('/') ? link : folderOf(target) + '/' + link;
    }
}

// A file that is there must be a regular file we may write (unless
// `evenUnwritable`); `st` gets its stat then, and `existed` tells whether
// there was one.
int checkTarget(const PathBytes& target, bool evenUnwritable, struct stat& st, bool& existed) {
    existed = false;
    if (::stat(target.constData(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return NotAFile;
    if (!evenUnwritable && ::access(target.constData(), W_OK) != 0) return errno;
    existed = true;
    return 0;
}

int writeAll(int fd, QByteArrayView bytes) {
    const char* p = bytes.constData();
    qsizetype n = bytes.size();
    while (n > 0) {
        const ssize_t w = ::write(fd, p, size_t(std::min<qsizetype>(n, 1 << 30)));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return errno;
        p += w;
        n -= w;
    }
    return 0;
}

// Fills the temporary file and closes it. The data goes in and to disk
// before the file takes the old file's mode (never wider than it was, and
// only from the user's own file).
int fillTemporary(int fd, const FileContents& contents, const struct stat* old) {
    int why;
    try {
        why = contents([fd](QByteArrayView piece) { return writeAll(fd, piece); });
    } catch (...) { // out of memory while the bytes are made
        ::close(fd);
        throw;
    }
    if (!why && ::fsync(fd) != 0) why = errno;
    if (!why && old && old->st_uid == ::geteuid() && ::fchmod(fd, old->st_mode & 0777) != 0)
        why = errno;
    if (::close(fd) != 0 && !why) why = errno;
    return why;
}

// Makes the rename itself durable.
void syncFolder(const PathBytes& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Temporary files of ours that a killed save left behind: our name pattern,
// our own, regular files, and older than any save still under way.
void removeStaleTemporaries(const PathBytes& folder, const PathBytes& base) {
    constexpr time_t staleAfter = 5 * 60;
    DIR* dir = ::opendir(folder.constData());
    if (!dir) return;
    const PathBytes prefix = '.' + base + '.';
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix)) continue;
        const QByteArrayView suffix = name.last(6); // what mkostemp put in
        if (!std::all_of(suffix.begin(), suffix.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            }))
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && now - st.st_mtime > staleAfter)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace

int ReplaceFile(const PathBytes& path, const QByteArray& bytes, bool evenUnwritable) {
    return ReplaceFile(
        path, [&bytes](const ByteSink& write) { return write(bytes); }, evenUnwritable);
}

int ReplaceFile(const PathBytes& path, const FileContents& contents, bool evenUnwritable) {
    if (path.isEmpty() || path.contains('\0')) return ENOENT;
    if (path.endsWith('/')) return EISDIR;
    PathBytes target;
    if (const int why = followLinks(path, target)) return why;
    struct stat old;
    bool existed = false;
    if (const int why = checkTarget(target, evenUnwritable, old, existed)) return why;

    const PathBytes folder = folderOf(target);
    // Keep the temporary name within the file system's name limit.
    const PathBytes base = target.mid(target.lastIndexOf('/') + 1).left(200);
    PathBytes temp = folder + (folder.endsWith('/') ? "." : "/.") + base + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC); // created 0600
    if (fd < 0 && (errno == EACCES || errno == EPERM)) return FolderNotWritable;
    if (fd < 0) return errno == ENOENT && target != path ? LinkFolder : errno;

    int why;
    try {
        why = fillTemporary(fd, contents, existed ? &old : nullptr);
    } catch (...) {
        ::unlink(temp.constData());
        throw;
    }
    if (!why && ::rename(temp.constData(), target.constData()) != 0) why = errno;
    if (why) {
        ::unlink(temp.constData());
        return why;
    }
    syncFolder(folder);
    removeStaleTemporaries(folder, base);
    return 0;
}
