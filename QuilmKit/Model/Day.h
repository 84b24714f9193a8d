#pragma once

// A calendar day held as its text ("2026-03-05"), compared as text so that a day read from the
// server, kept in the snapshot and shown in a window is the same value in every time zone.

#include "Model/JSON.h"

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <QDateTime>
#include <QTimeZone>

namespace quilm {

class Day {
public:
    Day() = default;
    explicit Day(std::string rawValue) : rawValue_(std::move(rawValue)) {}
    explicit Day(const char* rawValue) : rawValue_(rawValue) {}

    // The day on which an instant falls in a zone (Gregorian calendar).
    static Day from(const QDateTime& instant, const QTimeZone& zone);
    static Day today(const QTimeZone& zone, const QDateTime& now) { return from(now, zone); }

    const std::string& rawValue() const { return rawValue_; }
    const std::string& description() const { return rawValue_; }

    // The first instant of the day in a zone, or nothing when the text is not three integers
    // joined by "-" (non-numeric pieces are skipped) or names no calendar day.
    std::optional<QDateTime> date(const QTimeZone& zone) const;

    // The day a signed number of days later, computed in UTC; an unreadable day stays as it is.
    Day adding(int days) const;

    bool operator==(const Day&) const = default;
    // String order (byte order of UTF-8 is Unicode scalar order); calendar order for our days.
    std::strong_ordering operator<=>(const Day& other) const {
        return rawValue_.compare(other.rawValue_) <=> 0;
    }

private:
    std::string rawValue_;
};

// A day's JSON form is its bare text; any string is taken as it is.
template <> struct JSONCodec<Day> {
    static Day read(const JSONIn& in) { return Day(in.str()); }
    static void write(JSONWriter& out, const Day& day) { out.value(day.rawValue()); }
};

} // namespace quilm

template <> struct std::hash<quilm::Day> {
    std::size_t operator()(const quilm::Day& day) const noexcept {
        return std::hash<std::string>{}(day.rawValue());
    }
};
