/*
 * Keeps per-key event times in memory under one mutex. Each key holds a deque of times, oldest
 * first. It is trimmed to the window whenever it is looked at and capped at maxFailures entries,
 * so a key is blocked while it has maxFailures events within the window. The map is swept for keys
 * with no events left only once it reaches the sweep threshold.
 */
#include "RateLimiter.h"

namespace quilm::server {

namespace {
// Above this many keys, forgotten ones are swept out on the next failure.
constexpr std::size_t sweepThreshold = 10000;
} // namespace

RateLimiter::RateLimiter(std::size_t maxFailures, std::chrono::seconds window, Clock clock)
    : maxFailures_(maxFailures), window_(window), clock_(std::move(clock)) {}

// An event exactly one window old has expired: with a 60 s window, an event at t=0 no longer
// counts at t=60.
void RateLimiter::dropOld(std::deque<TimePoint>& failures, TimePoint now) const {
    while (!failures.empty() && failures.front() <= now - window_)
        failures.pop_front();
}

// Also erases a key whose events have all expired, so that looking at it makes the map shrink.
bool RateLimiter::blocked(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto it = failures_.find(std::string(key));
    if (it == failures_.end())
        return false;
    dropOld(it->second, clock_());
    if (it->second.empty()) {
        failures_.erase(it);
        return false;
    }
    return it->second.size() >= maxFailures_;
}

// Keeping only the newest maxFailures events bounds each deque, while the count still reaches the
// blocking level.
void RateLimiter::record(std::deque<TimePoint>& events, TimePoint now) const {
    dropOld(events, now);
    events.push_back(now);
    // Only the newest maxFailures matter for the decision.
    while (events.size() > maxFailures_)
        events.pop_front();
}

void RateLimiter::recordFailure(std::string_view key) {
    std::lock_guard lock(mutex_);
    const TimePoint now = clock_();
    pruneIfLarge(now);
    record(failures_[std::string(key)], now);
}

// Checks every key before counting any, so a refusal leaves all the counts as they were. With
// maxFailures 5, an address with 5 recent events refuses the call even when the other key has
// none.
bool RateLimiter::admit(std::initializer_list<std::string_view> keys) {
    std::lock_guard lock(mutex_);
    const TimePoint now = clock_();
    pruneIfLarge(now);
    for (std::string_view key : keys) {
        auto it = failures_.find(std::string(key));
        if (it == failures_.end())
            continue;
        dropOld(it->second, now);
        if (it->second.size() >= maxFailures_)
            return false;
    }
    for (std::string_view key : keys)
        record(failures_[std::string(key)], now);
    return true;
}

// Removes only the newest event, so each of several parallel tries that went well takes back one
// event.
void RateLimiter::forgive(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto it = failures_.find(std::string(key));
    if (it == failures_.end())
        return;
    if (!it->second.empty())
        it->second.pop_back();
    if (it->second.empty())
        failures_.erase(it);
}

void RateLimiter::clear(std::string_view key) {
    std::lock_guard lock(mutex_);
    failures_.erase(std::string(key));
}

// Does nothing below the threshold. At or above it, every key is trimmed and the empty ones
// erased, so the map keeps only keys with recent events.
void RateLimiter::pruneIfLarge(TimePoint now) {
    if (failures_.size() < sweepThreshold)
        return;
    for (auto it = failures_.begin(); it != failures_.end();) {
        dropOld(it->second, now);
        it = it->second.empty() ? failures_.erase(it) : std::next(it);
    }
}

} // namespace quilm::server
