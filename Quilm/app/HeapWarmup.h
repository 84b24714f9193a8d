#pragma once

#include <cstddef>
#include <thread>

namespace quilm {

// The start's main-thread allocations (the engine, the window's objects, the models, the first
// frame) come from the top of the process's heap, each new page faulted in on first use. This
// makes room for `bytes` of them at the top of the heap now, asks for huge pages there, and
// returns a thread that faults those pages in while the main thread goes on, so that the main
// thread finds them ready. What the pages hold is left alone: the main thread may already be
// using them. Call once, early in main(); detach the thread (or join it). No thread is started
// where the system cannot do it.
std::thread warmHeap(std::size_t bytes);

// The same for a thread of the start other than the main one, on that thread before it goes on:
// `bytes` (under the start's mmap threshold) of this thread's own malloc arena are made free room
// and faulted in, in huge pages where the system allows, for what it allocates next (the sign-in
// read-ahead decoding the snapshot and keying its records): a fault per huge page instead of the
// decode's own faults page by page. A warm-up on another thread would fall behind the decode.
// Call after warmHeap().
void warmThreadHeap(std::size_t bytes);

// A thread takes, on its first allocation, the malloc arena of a thread that has ended, when
// there is one, rather than a new one. This starts `count` threads that each make `bytes` of room
// in an arena of their own (faulted in, in huge pages where the system allows) and end, leaving
// those arenas to the next threads that allocate once handOverThreadHeaps() has returned: at the
// start, the fonts' thread and Qt's QML loader, which compiles the window while the main thread
// waits. Call after warmHeap().
void leaveThreadHeaps(int count, std::size_t bytes);

// Waits until the arenas of leaveThreadHeaps() are left for the next threads; returns at once
// when none are being made.
void handOverThreadHeaps();

// From now on the heap's unused top is handed back to the system again (after the first frame).
void endHeapWarmup();

} // namespace quilm
