#include "Platform/System/Memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Memory {

void PrepareHeap(size_t bytes) {
    constexpr size_t most = size_t(30) << 20;
    [[maybe_unused]] static const bool tuned = [] {
        mallopt(M_MMAP_THRESHOLD, int(most + (size_t(1) << 20)));
        mallopt(M_TRIM_THRESHOLD, int(most * 2));
        return true;
    }();
    bytes = std::min(bytes, most);
    if (bytes == 0) return;
    void* block = std::malloc(bytes);
    if (!block) return;
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (uintptr_t(block) + page - 1) & ~(page - 1);
    const uintptr_t to = (uintptr_t(block) + bytes) & ~(page - 1);
    // One call maps them all; a kernel without it leaves them to be mapped
    // as they are first written.
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    std::free(block);
}

} // namespace Memory
