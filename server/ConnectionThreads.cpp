/*
 * Runs each accepted connection as a job on a detached thread, wrapped with the guard ticket taken
 * on the accepting thread. Threads are added up to most_ and end after idleLife_ without work, and
 * shutdown waits on ended_ until threads_ reaches zero.
 */
#include "ConnectionThreads.h"

#include "ConnectionGuard.h"

#include <thread>

namespace quilm::server {

ConnectionThreads::ConnectionThreads(std::size_t most, std::chrono::seconds idleLife)
    : most_(most), idleLife_(idleLife) {}

ConnectionThreads::~ConnectionThreads() {
    shutdown();
}

void ConnectionThreads::enqueue(std::function<void()> fn) {
    // Called right after accept(), on the same thread.
    std::function<void()> job = [fn = std::move(fn), ticket = ConnectionGuard::takeAccepted()] {
        ConnectionGuard::serving(ticket);
        fn();
        ConnectionGuard::served(ticket);
    };
    std::unique_lock lock(mutex_);
    jobs_.push_back(std::move(job));
    // With two idle threads and two queued jobs, a woken thread is enough; at most_ threads, the
    // job waits in jobs_.
    if (idle_ >= jobs_.size() || threads_ >= most_) {
        wake_.notify_one();
        return;
    }
    ++threads_;
    lock.unlock();
    std::thread([this] { work(); }).detach();
}

void ConnectionThreads::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        const bool found =
            wake_.wait_for(lock, idleLife_, [this] { return !jobs_.empty() || shuttingDown_; });
        --idle_;
        // A timeout or shutdown ends the thread only once the queue is empty, so queued
        // connections are still served during shutdown.
        if (jobs_.empty() && (!found || shuttingDown_))
            break;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
    }
    --threads_;
    ended_.notify_all();
}

void ConnectionThreads::shutdown() {
    std::unique_lock lock(mutex_);
    shuttingDown_ = true;
    wake_.notify_all();
    ended_.wait(lock, [this] { return threads_ == 0; });
}

} // namespace quilm::server
