#pragma once

// Counts failures (wrong passwords, wrong reset codes) per key, such as an e-mail or a client
// address, and reports a key as blocked while it has too many within a sliding window. Kept in
// memory: a restart forgets the counts, which only shortens a lock-out.

#include "Clock.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quilm::server {

class RateLimiter {
public:
    RateLimiter(std::size_t maxFailures, std::chrono::seconds window, Clock clock);

    bool blocked(std::string_view key);
    void recordFailure(std::string_view key);
    void clear(std::string_view key);

private:
    void dropOld(std::deque<TimePoint>& failures, TimePoint now) const;
    void pruneIfLarge(TimePoint now);

    std::size_t maxFailures_;
    std::chrono::seconds window_;
    Clock clock_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<TimePoint>> failures_;
};

} // namespace quilm::server
