#pragma once
#include <cstddef>

// The C library's heap, made ready for a known amount of data.
namespace Memory {

// Maps the pages that the next `bytes` (at most 30 MiB) of heap blocks will
// take, in one step, before they are written: page by page, each first write
// would be a fault of its own, which costs ten microseconds and more in a
// virtual machine. From the first call on, blocks of up to that size come
// from the heap and the heap keeps what it has, so that the pages stay there
// for the blocks to come.
void PrepareHeap(size_t bytes);

} // namespace Memory
