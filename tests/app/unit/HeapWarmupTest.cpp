// The start's heap warm-up: the pages it faults in on its own thread are ones the main thread is
// already allocating from, so whatever the main thread writes meanwhile must stay as written.
#include "app/HeapWarmup.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace quilm::test {
namespace {

TEST(HeapWarmup, WhatTheMainThreadWritesMeanwhileIsKept) {
    std::thread warming = warmHeap(std::size_t{8} << 20);
    // Blocks of several sizes, carved from the warmed top while the warm-up runs.
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < 6000; ++i) {
        const std::size_t size = 64 + (i % 7) * 200;
        auto block = std::make_unique<unsigned char[]>(size);
        for (std::size_t b = 0; b < size; ++b)
            block[b] = static_cast<unsigned char>(i + b + 1);
        blocks.push_back(std::move(block));
        sizes.push_back(size);
    }
    if (warming.joinable())
        warming.join();
    endHeapWarmup();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        for (std::size_t b = 0; b < sizes[i]; ++b)
            ASSERT_EQ(blocks[i][b], static_cast<unsigned char>(i + b + 1))
                << "block " << i << " byte " << b;
    }
}

} // namespace
} // namespace quilm::test
