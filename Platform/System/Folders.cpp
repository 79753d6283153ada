#include "Platform/System/Folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Folders {

void MakePath(const AnsiString& folder) {
    for (qsizetype i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && folder[i] != '/') continue;
        ::mkdir(folder.left(i).constData(), 0700);
    }
}

bool IsPrivate(const AnsiString& folder) {
    struct stat st;
    if (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != ::geteuid() && st.st_uid != 0) return false;
    // A sticky folder is a shared one, such as /tmp.
    if (st.st_mode & (S_IWGRP | S_IWOTH | S_ISVTX)) return false;
    return ::access(folder.constData(), W_OK | X_OK) == 0;
}

AnsiString UserHome() {
    const passwd* pw = ::getpwuid(::getuid());
    return pw ? AnsiString(pw->pw_dir) : AnsiString();
}

bool IsFile(const AnsiString& path) {
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace Folders
