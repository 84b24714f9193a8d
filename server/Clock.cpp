/*
 * Converts time points to Unix milliseconds and formats them as UTC stamps, splitting each into
 * calendar fields with gmtime_r plus a millisecond remainder, then printing them with one of two
 * layouts.
 */
#include "Clock.h"

#include <cstdio>
#include <ctime>

namespace quilm::server {

namespace {

struct Parts {
    std::tm tm{};
    int millis = 0;
};

Parts split(TimePoint when) {
    const std::int64_t ms = unixMillis(when);
    std::int64_t seconds = ms / 1000;
    int millis = static_cast<int>(ms % 1000);
    // Division truncates toward zero, so before 1970 the remainder is negative: -1 ms gives
    // seconds 0 and millis -1, corrected here to seconds -1 and millis 999.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    Parts parts;
    const std::time_t t = static_cast<std::time_t>(seconds);
    gmtime_r(&t, &parts.tm);
    parts.millis = millis;
    return parts;
}

} // namespace

std::int64_t unixMillis(TimePoint when) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
}

namespace {

// `format` takes year, month, day, hour, minute, second and milliseconds, in that order.
std::string formatted(TimePoint when, const char* format) {
    const Parts p = split(when);
    char text[64];
    std::snprintf(text, sizeof text, format, p.tm.tm_year + 1900, p.tm.tm_mon + 1, p.tm.tm_mday,
                  p.tm.tm_hour, p.tm.tm_min, p.tm.tm_sec, p.millis);
    return text;
}

} // namespace

std::string isoStamp(TimePoint when) {
    return formatted(when, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ");
}

std::string compactStamp(TimePoint when) {
    return formatted(when, "%04d%02d%02dT%02d%02d%02d%03dZ");
}

} // namespace quilm::server
