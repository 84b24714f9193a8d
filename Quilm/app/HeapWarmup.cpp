#include "app/HeapWarmup.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <latch>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace quilm {

namespace {

// Until the first frame: blocks of up to 32 MB (glibc's most) come from the heaps rather than
// being mapped on their own (the snapshot's text and its parse), and up to 64 MB of free top
// stays (the warmed room of every thread's heap).
constexpr int startMmapThreshold = 32 * 1024 * 1024;
constexpr int startTrimThreshold = 64 * 1024 * 1024;

#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
using PageRange = std::pair<std::uintptr_t, std::uintptr_t>;

std::uintptr_t pageSize() {
    return static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
}

// The whole pages inside a block (first == last when there are none).
PageRange pagesWithin(const void* block, std::size_t bytes) {
    const std::uintptr_t page = pageSize();
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    return {first, std::max(first, (start + bytes) & ~(page - 1))};
}

// Faults the pages in without writing to them; a kernel without it leaves them be. A stretch at
// a time: the call holds the process's memory map, which other threads' mappings wait for. A
// range the heap has given back meanwhile fails and is left.
void populate(PageRange pages) {
    constexpr std::uintptr_t stretch = 64 * 1024;
    const auto [first, last] = pages;
    for (std::uintptr_t at = first; at < last; at += stretch) {
        if (madvise(reinterpret_cast<void*>(at), std::min(stretch, last - at),
                    MADV_POPULATE_WRITE) != 0)
            break;
    }
}
#endif

// The threads of leaveThreadHeaps(), joined by handOverThreadHeaps() or at exit.
struct LeavingThreads {
    std::vector<std::thread> threads;
    void join() {
        for (std::thread& thread : threads)
            thread.join();
        threads.clear();
    }
    ~LeavingThreads() { join(); }
};

LeavingThreads& leaving() {
    static LeavingThreads held;
    return held;
}

} // namespace

std::thread warmHeap(std::size_t bytes) {
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    // The warmed top stays the heap's until endHeapWarmup().
    mallopt(M_TRIM_THRESHOLD, startTrimThreshold);
    mallopt(M_MMAP_THRESHOLD, startMmapThreshold);
    void* block = std::malloc(bytes);
    if (!block)
        return {};
    const auto [first, last] = pagesWithin(block, bytes);
    // Back to the top of the heap, where the next allocations are carved from.
    std::free(block);
    if (last == first)
        return {};
    // The start's work on this thread goes over these pages again and again: in huge pages,
    // where the system allows them, far fewer of its address lookups miss.
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    return std::thread([first, last] { populate({first, last}); });
#else
    (void)bytes;
    return {};
#endif
}

void warmThreadHeap(std::size_t bytes) {
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    // Under the start's mmap threshold the block comes from this thread's arena, at its top;
    // freed, it joins that top again (the warm-up's trim threshold keeps it).
    bytes = std::min(bytes, static_cast<std::size_t>(startMmapThreshold) - pageSize());
    void* block = std::malloc(bytes);
    if (!block)
        return;
    const auto [first, last] = pagesWithin(block, bytes);
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    // Written to while still this thread's block: unlike populate(), faults taken this way
    // leave the process's memory map free for other threads' mappings meanwhile, and in huge
    // pages there is one per huge page.
    for (std::uintptr_t at = first; at < last; at += pageSize())
        *reinterpret_cast<volatile unsigned char*>(at) = 0;
    std::free(block);
#else
    (void)bytes;
#endif
}

void leaveThreadHeaps(int count, std::size_t bytes) {
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    if (count <= 0 || !leaving().threads.empty())
        return;
    // Each holds its block until all have one, so that each makes an arena of its own; freed,
    // a block joins its arena's top, which the start's trim threshold keeps.
    auto allocated = std::make_shared<std::latch>(count);
    for (int i = 0; i < count; ++i) {
        leaving().threads.emplace_back([bytes, allocated] {
            void* block = std::malloc(bytes);
            allocated->count_down();
            if (const auto [first, last] = pagesWithin(block, bytes); block && first < last) {
                madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
                populate({first, last});
            }
            allocated->wait();
            std::free(block);
        });
    }
#else
    (void)count;
    (void)bytes;
#endif
}

void handOverThreadHeaps() {
    leaving().join();
}

void endHeapWarmup() {
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    // Setting any threshold turns glibc's own adjustment of both off for good; these are what
    // it reaches in this app (blocks of a few MB, such as a snapshot's text, freed again and
    // again), so that big blocks keep coming from the heap instead of being mapped afresh.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
#endif
}

} // namespace quilm
