#include "app/HeapWarmup.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <thread>

namespace quilm {

namespace {

// glibc's own defaults for the two thresholds.
constexpr int defaultThreshold = 128 * 1024;

} // namespace

std::thread warmHeap(std::size_t bytes) {
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    // The warmed top stays the heap's until endHeapWarmup(); a block this big would otherwise
    // be mapped on its own instead of taken from the heap.
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * bytes));
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(bytes + 64 * 1024));
    void* block = std::malloc(bytes);
    mallopt(M_MMAP_THRESHOLD, defaultThreshold);
    if (!block)
        return {};
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(page - 1);
    // Back to the top of the heap, where the next allocations are carved from.
    std::free(block);
    if (last <= first)
        return {};
    return std::thread([first, last] {
        // Faults the pages in without writing to them; a kernel without it leaves them be. A
        // stretch at a time: the call holds the process's memory map, which other threads'
        // mappings wait for.
        constexpr std::uintptr_t stretch = 256 * 1024;
        for (std::uintptr_t at = first; at < last; at += stretch) {
            if (madvise(reinterpret_cast<void*>(at), std::min(stretch, last - at),
                        MADV_POPULATE_WRITE) != 0)
                return;
        }
    });
#else
    (void)bytes;
    return {};
#endif
}

void endHeapWarmup() {
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    mallopt(M_TRIM_THRESHOLD, defaultThreshold);
#endif
}

} // namespace quilm
