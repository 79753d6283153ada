/*
 * The kernel's link gives the path without a closing NUL, hence the length.
 */
#include "Platform/System/ProgramFile.h"

#include <climits>
#include <unistd.h>

AnsiString RunningProgramFile() {
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe);
    return n > 0 ? AnsiString(exe, n) : AnsiString();
}
