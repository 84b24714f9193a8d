// The start's heap warm-ups: the pages they fault in on another thread are ones the warmed thread
// is already allocating from, so whatever it writes meanwhile must stay as written; room left for
// a thread to come must be ready when it comes.
#include "app/HeapWarmup.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace quilm::test {
namespace {

// Blocks of several sizes, carved from the warmed room while the warm-up runs, then read back
// once it is surely done.
void expectWritesKept(const std::function<void()>& waitForWarmup) {
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < 6000; ++i) {
        const std::size_t size = 64 + (i % 7) * 200 + (i % 500 == 0 ? 200 * 1024 : 0);
        auto block = std::make_unique<unsigned char[]>(size);
        for (std::size_t b = 0; b < size; ++b)
            block[b] = static_cast<unsigned char>(i + b + 1);
        blocks.push_back(std::move(block));
        sizes.push_back(size);
    }
    waitForWarmup();
    endHeapWarmup();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        for (std::size_t b = 0; b < sizes[i]; ++b)
            ASSERT_EQ(blocks[i][b], static_cast<unsigned char>(i + b + 1))
                << "block " << i << " byte " << b;
    }
}

// The page faults this thread takes allocating and writing `bytes` in blocks of 1,000.
long faultsWriting(std::size_t bytes) {
    rusage before{};
    getrusage(RUSAGE_THREAD, &before);
    std::vector<std::unique_ptr<char[]>> blocks;
    for (std::size_t i = 0; i < bytes / 1000; ++i) {
        blocks.push_back(std::make_unique<char[]>(1000));
        std::memset(blocks.back().get(), static_cast<int>(i), 1000);
    }
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    return after.ru_minflt - before.ru_minflt;
}

TEST(HeapWarmup, WhatTheMainThreadWritesMeanwhileIsKept) {
    std::thread warming = warmHeap(std::size_t{8} << 20);
    expectWritesKept([&warming] {
        if (warming.joinable())
            warming.join();
    });
}

TEST(HeapWarmup, WhatAnotherThreadWritesAfterItsWarmupIsKept) {
    // On a thread of its own, as the sign-in read-ahead's decode is: its own arena is warmed.
    std::thread([] {
        warmThreadHeap(std::size_t{8} << 20);
        expectWritesKept([] {});
    }).join();
}

// A thread's warm-up is done when it returns: what the thread allocates next costs it next to
// no page faults, where 4 MB of fresh pages would be about a thousand.
TEST(HeapWarmup, AThreadFindsItsWarmedRoomFaultedIn) {
    // The start's thresholds keep the block in the thread's arena and its freed top there.
    if (std::thread warming = warmHeap(std::size_t{1} << 20); warming.joinable())
        warming.join();
    long faults = -1;
    std::thread([&faults] {
        warmThreadHeap(std::size_t{8} << 20);
        faults = faultsWriting(std::size_t{4} << 20);
    }).join();
    endHeapWarmup();
    EXPECT_LT(faults, 100);
}

// The room left for the next thread is faulted in already: that thread's first allocations cost
// it next to no page faults, where 4 MB of fresh pages would be about a thousand.
TEST(HeapWarmup, TheNextThreadFindsTheRoomLeftForItFaultedIn) {
    // The start's trim threshold keeps a freed arena top.
    if (std::thread warming = warmHeap(std::size_t{1} << 20); warming.joinable())
        warming.join();
    leaveThreadHeaps(1, std::size_t{6} << 20);
    handOverThreadHeaps();
    long faults = -1;
    std::thread([&faults] { faults = faultsWriting(std::size_t{4} << 20); }).join();
    endHeapWarmup();
    EXPECT_LT(faults, 100);
}

} // namespace
} // namespace quilm::test
