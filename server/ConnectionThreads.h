#pragma once

// cpp-httplib serves each connection on one thread from accept to close, keep-alive included. A
// fixed pool lets as many slow or idle connections as it has threads stop everyone else, so this
// queue starts a thread per connection up to a ceiling, and lets threads that found no new
// connection for a while end. Past the ceiling, connections wait for a thread in arrival order.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace quilm::server {

class ConnectionThreads : public httplib::TaskQueue {
public:
    explicit ConnectionThreads(std::size_t most,
                               std::chrono::seconds idleLife = std::chrono::seconds(30));
    ~ConnectionThreads() override;

    void enqueue(std::function<void()> fn) override;
    // Lets queued connections finish, then waits for every thread to end.
    void shutdown() override;

private:
    void work();

    const std::size_t most_;
    const std::chrono::seconds idleLife_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable ended_;
    std::deque<std::function<void()>> jobs_;
    std::size_t threads_ = 0;
    std::size_t idle_ = 0;
    bool shuttingDown_ = false;
};

} // namespace quilm::server
