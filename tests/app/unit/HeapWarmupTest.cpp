// The start's heap warm-ups: the pages they fault in on another thread are ones the warmed thread
// is already allocating from, so whatever it writes meanwhile must stay as written.
#include "app/HeapWarmup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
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

TEST(HeapWarmup, WhatTheMainThreadWritesMeanwhileIsKept) {
    std::thread warming = warmHeap(std::size_t{8} << 20);
    expectWritesKept([&warming] {
        if (warming.joinable())
            warming.join();
    });
}

TEST(HeapWarmup, WhatAnotherThreadWritesMeanwhileIsKept) {
    // On a thread of its own, as the sign-in read-ahead's decode is: its own arena is warmed.
    std::thread([] {
        warmThreadHeap(std::size_t{8} << 20);
        // The warm-up's thread is not handed out; 8 MB are faulted in well within this.
        expectWritesKept([] { std::this_thread::sleep_for(std::chrono::milliseconds(500)); });
    }).join();
}

} // namespace
} // namespace quilm::test
