#pragma once

// Wall-clock time for the server: every service takes a Clock so that tests can move time on
// (token life, code expiry, rate-limit windows) without waiting.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace quilm::server {

using TimePoint = std::chrono::system_clock::time_point;
using Clock = std::function<TimePoint()>;

inline Clock systemClock() {
    return [] { return std::chrono::system_clock::now(); };
}

std::int64_t unixMillis(TimePoint when);

// ISO 8601 in UTC with milliseconds, e.g. 2025-03-04T05:06:07.089Z: the client's timestamp form.
std::string isoStamp(TimePoint when);

// A stamp that sorts by name, for file names: 20250304T050607089Z.
std::string compactStamp(TimePoint when);

} // namespace quilm::server
