#pragma once

// Counts events (wrong passwords, reset e-mails, sign-ups) per key, such as a client address, and
// reports a key as blocked while it has too many within a sliding window. Kept in memory: a
// restart forgets the counts, which only shortens a lock-out.

#include "Clock.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <initializer_list>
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
    // Counts one event against every key at once, unless one of them is blocked: then nothing
    // is counted and the answer is false. Costly checks count first, so that parallel tries
    // cannot all pass before the first one is recorded.
    bool admit(std::initializer_list<std::string_view> keys);
    // Takes back the newest event of the key, for a try that turned out well.
    void forgive(std::string_view key);
    void clear(std::string_view key);

private:
    void dropOld(std::deque<TimePoint>& failures, TimePoint now) const;
    void pruneIfLarge(TimePoint now);
    void record(std::deque<TimePoint>& events, TimePoint now) const;

    std::size_t maxFailures_;
    std::chrono::seconds window_;
    Clock clock_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<TimePoint>> failures_;
};

} // namespace quilm::server
