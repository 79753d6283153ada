#include "Platform/System/FileAccess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileAccess {

QString Reason(int problem, bool reading, qsizetype sizeLimit) {
    switch (problem) {
    case Unread:
        return QStringLiteral("起動時に読み込めなかったファイルです");
    case TooLarge:
        return QStringLiteral("ファイルが大きすぎます (%1 MiB まで)").arg(sizeLimit >> 20);
    case OthersFile:
        return QStringLiteral("他のユーザーのファイルかリンクです");
    case LinkFolder:
        return QStringLiteral("リンク先のフォルダーがありません");
    case NotAFile:
        return QStringLiteral("普通のファイルではありません");
    case SaveTooLarge:
        return QStringLiteral("保存すると %1 MiB を超え、次の起動で読み込めなくなります")
            .arg(sizeLimit >> 20);
    case UnknownEncoding:
        return QStringLiteral("文字コードがわかりません");
    case FolderNotWritable:
        return QStringLiteral("フォルダーに書き込む権限がありません");
    case EACCES:
    case EPERM:
        return reading ? QStringLiteral("読み取り権限がありません")
                       : QStringLiteral("書き込み権限がありません");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("ディスクの空きがありません");
    case ENOENT:
        return QStringLiteral("フォルダーがありません");
    case ENOTDIR:
        return QStringLiteral("パスの途中にフォルダーでないものがあります");
    case EISDIR:
        return QStringLiteral("同じ名前のフォルダーがあります");
    case EROFS:
        return QStringLiteral("読み取り専用の場所です");
    case EFBIG:
        return QStringLiteral("ファイルが大きすぎます");
    case ENAMETOOLONG:
        return QStringLiteral("名前が長すぎます");
    case ELOOP:
        return QStringLiteral("リンクが循環しています");
    case EIO:
        return QStringLiteral("ディスクの読み書きに失敗しました");
    default:
        return QString::fromLocal8Bit(std::strerror(problem));
    }
}

namespace {

Stamp stampOf(const struct stat& st) {
    auto ns = [](const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return {true,       S_ISREG(st.st_mode), st.st_dev,      st.st_ino,
            st.st_mode, st.st_size,          ns(st.st_mtim), ns(st.st_ctim)};
}

// Reads what is there, up to one byte past `sizeLimit`, bytes added since the
// stat included.
int readAll(int fd, qsizetype expected, qsizetype sizeLimit, QByteArray& bytes) {
    // The spare 4096 bytes let the first growth below happen without a new allocation.
    bytes.reserve(expected + 4096);
    bytes.resize(expected);
    qsizetype got = 0;
    for (;;) {
        // With no room left, read would be asked for 0 bytes and its 0 would pass for the end of
        // the file. A 10-byte file fills the buffer, which grows to 4106; the next read returns 0
        // and the size is cut back to 10.
        if (got == bytes.size()) bytes.resize(got + 4096); // look for bytes added meanwhile
        const ssize_t r = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return errno;
        if (r == 0) break;
        got += r;
        // The file may have grown past the limit since its size was checked; exactly `sizeLimit`
        // bytes still pass.
        if (got > sizeLimit) return TooLarge;
    }
    bytes.truncate(got);
    return NoProblem;
}

} // namespace

bool TrustedOwner(unsigned uid) {
    return uid == ::geteuid() || uid == 0;
}

Stamp StampOf(const PathBytes& path) {
    struct stat st;
    if (path.isEmpty() || path.contains('\0') || ::stat(path.constData(), &st) != 0) return {};
    return stampOf(st);
}

bool LinkLoop(const PathBytes& path) {
    struct stat st;
    return !path.isEmpty() && !path.contains('\0') && ::stat(path.constData(), &st) != 0 &&
           errno == ELOOP;
}

bool OwnedByOthers(const PathBytes& path) {
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) return false;
    if (!TrustedOwner(st.st_uid)) return true;
    return S_ISLNK(st.st_mode) && ::stat(path.constData(), &st) == 0 && !TrustedOwner(st.st_uid);
}

Contents ReadWhole(const PathBytes& path, qsizetype sizeLimit) {
    Contents out;
    // A pipe put there since the stat must not hold the open.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        out.problem = errno;
        return out;
    }
    struct stat st;
    QByteArray bytes;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        out.problem = NotAFile;
    else if (!TrustedOwner(st.st_uid))
        out.problem = OthersFile;
    else if (st.st_size > sizeLimit)
        out.problem = TooLarge;
    else
        out.problem = readAll(fd, qsizetype(st.st_size), sizeLimit, bytes);
    if (out.problem == NoProblem) {
        ::fstat(fd, &st);
        out.stamp = stampOf(st);
        out.bytes = std::move(bytes);
    }
    ::close(fd);
    return out;
}

} // namespace FileAccess
