/*
 * Asks Linux where /proc/self/exe points; readlink adds no closing zero, so its count bounds the
 * bytes.
 */
#include "Platform/System/ProgramFile.h"

#include <climits>
#include <unistd.h>

PathBytes RunningProgramFile() {
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe);
    return n > 0 ? PathBytes(exe, n) : PathBytes();
}
