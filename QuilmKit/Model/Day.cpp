#include "Model/Day.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string_view>
#include <vector>

namespace quilm {

namespace {

std::string format(const QDate& date) {
    std::array<char, 48> buffer{};
    const int n = std::snprintf(buffer.data(), buffer.size(), "%04d-%02d-%02d", date.year(),
                                date.month(), date.day());
    return std::string(buffer.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
}

// A whole piece as a base-10 integer, an optional leading "+" allowed; nothing on overflow.
std::optional<std::int64_t> integer(std::string_view piece) {
    if (piece.size() > 1 && piece.front() == '+') {
        piece.remove_prefix(1);
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (ec != std::errc() || end != piece.data() + piece.size()) {
        return std::nullopt;
    }
    return value;
}

bool fitsInt(std::int64_t value) {
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// Where the clocks fall back onto or across midnight, the day has two midnights and startOfDay
// may give the later one. The day's first instant is one of its midnights under an offset in
// use around then, or a clock change that enters the day; the earliest of those that falls on
// the day is its start.
QDateTime firstInstantOn(const QDate& day, const QTimeZone& zone, const QDateTime& start) {
    constexpr qint64 window = 48 * 3600;
    const QDateTime from = start.addSecs(-window);
    const QTimeZone::OffsetDataList changes = zone.transitions(from, start);
    if (changes.empty()) {
        return start;
    }
    const qint64 midnight = QDateTime(day, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    auto onDay = [&](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, zone).date() == day; };
    qint64 first = start.toMSecsSinceEpoch();
    auto consider = [&](qint64 ms) {
        if (ms < first && onDay(ms)) {
            first = ms;
        }
    };
    consider(midnight - qint64{zone.offsetFromUtc(from)} * 1000);
    for (const QTimeZone::OffsetData& change : changes) {
        const qint64 at = change.atUtc.toMSecsSinceEpoch();
        consider(midnight - qint64{change.offsetFromUtc} * 1000);
        consider(at);
    }
    return QDateTime::fromMSecsSinceEpoch(first, zone);
}

} // namespace

Day Day::from(const QDateTime& instant, const QTimeZone& zone) {
    const QDateTime local = instant.toTimeZone(zone.isValid() ? zone : QTimeZone::utc());
    return Day(format(local.date()));
}

std::optional<QDateTime> Day::date(const QTimeZone& zone) const {
    std::vector<std::int64_t> numbers;
    std::string_view rest = rawValue_;
    while (!rest.empty()) {
        const auto dash = rest.find('-');
        const std::string_view piece = rest.substr(0, dash);
        rest = dash == std::string_view::npos ? std::string_view() : rest.substr(dash + 1);
        if (piece.empty()) {
            continue;
        }
        if (auto value = integer(piece)) {
            numbers.push_back(*value);
            if (numbers.size() > 3) {
                return std::nullopt;
            }
        }
    }
    if (numbers.size() != 3 || !fitsInt(numbers[0]) || !fitsInt(numbers[1]) ||
        !fitsInt(numbers[2])) {
        return std::nullopt;
    }
    const QDate day(static_cast<int>(numbers[0]), static_cast<int>(numbers[1]),
                    static_cast<int>(numbers[2]));
    if (!day.isValid()) {
        return std::nullopt;
    }
    // startOfDay, not midnight: in a zone whose clocks skip midnight the day starts later.
    const QTimeZone in = zone.isValid() ? zone : QTimeZone::utc();
    const QDateTime start = day.startOfDay(in);
    if (!start.isValid()) {
        return std::nullopt;
    }
    return firstInstantOn(day, in, start);
}

Day Day::adding(int days) const {
    const auto start = date(QTimeZone::utc());
    if (!start) {
        return *this;
    }
    const QDate result = start->date().addDays(days);
    if (!result.isValid()) {
        return *this;
    }
    return Day(format(result));
}

} // namespace quilm
