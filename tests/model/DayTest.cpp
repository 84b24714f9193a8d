#include "Model/Day.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace quilm;

namespace {

QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
}

} // namespace

TEST(Day, FallsOnTheDateOfTheInstantInTheZone) {
    const QDateTime instant = utc(2026, 1, 1, 2);
    EXPECT_EQ(Day::from(instant, QTimeZone::utc()), Day("2026-01-01"));
    EXPECT_EQ(Day::from(instant, QTimeZone(-5 * 3600)), Day("2025-12-31"));
    EXPECT_EQ(Day::from(instant, QTimeZone("America/New_York")), Day("2025-12-31"));
    EXPECT_EQ(Day::from(utc(2026, 1, 1, 23, 30), QTimeZone("Asia/Tokyo")), Day("2026-01-02"));
    EXPECT_EQ(Day::today(QTimeZone("Pacific/Kiritimati"), utc(2026, 3, 4, 10)), Day("2026-03-05"));
    // Small years keep four digits.
    EXPECT_EQ(Day::from(utc(33, 7, 9), QTimeZone::utc()), Day("0033-07-09"));
}

TEST(Day, StartsAtTheFirstInstantOfTheDayInTheZone) {
    EXPECT_EQ(Day("2026-03-05").date(QTimeZone::utc()), utc(2026, 3, 5));
    EXPECT_EQ(Day("2026-03-05").date(QTimeZone("Europe/Zurich")), utc(2026, 3, 4, 23));
    // In Havana clocks jump from 00:00 to 01:00 on this day: the day starts at 01:00.
    const auto havana = Day("2026-03-08").date(QTimeZone("America/Havana"));
    ASSERT_TRUE(havana);
    EXPECT_EQ(havana->toTimeZone(QTimeZone("America/Havana")).time(), QTime(1, 0));
    // Pieces that are not integers are dropped.
    EXPECT_EQ(Day("2026-x-03-05").date(QTimeZone::utc()), utc(2026, 3, 5));
    EXPECT_EQ(Day("2026--3---5").date(QTimeZone::utc()), utc(2026, 3, 5));
    for (const char* text : {"", "soon", "2026-03", "2026-03-05-01", "2026-13-01", "2026-02-30",
                             "99999999999-01-01", "99999999999999999999-01-01"}) {
        EXPECT_FALSE(Day(text).date(QTimeZone::utc())) << text;
    }
}

// Where the clocks fall back onto midnight, the day's first midnight is its start, not its
// second one; a day that a zone skips entirely has no start.
TEST(Day, StartsAtTheFirstOfTwoMidnights) {
    // The Azores fall back from 01:00 to 00:00 at 01:00Z: 00:00Z is already the 25th there.
    EXPECT_EQ(Day("2026-10-25").date(QTimeZone("Atlantic/Azores")), utc(2026, 10, 25));
    EXPECT_FALSE(Day("2011-12-30").date(QTimeZone("Pacific/Apia")));
    EXPECT_EQ(Day("2011-12-31").date(QTimeZone("Pacific/Apia")), utc(2011, 12, 30, 10));
}

// Around every clock change of every zone from 2019 to 2030, no instant on a day comes before
// the start that date() gives for it.
TEST(Day, NoInstantOfADayComesBeforeItsStartAroundAnyClockChange) {
    const QDateTime from = utc(2019, 1, 1);
    const QDateTime to = utc(2031, 1, 1);
    int checked = 0;
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) {
        const QTimeZone zone(id);
        for (const auto& change : zone.transitions(from, to)) {
            const QDateTime at = change.atUtc;
            for (const QDateTime& instant : {at.addMSecs(-1), at}) {
                const Day day = Day::from(instant, zone);
                const std::optional<QDateTime> start = day.date(zone);
                ASSERT_TRUE(start) << id.toStdString() << " " << day.rawValue();
                EXPECT_EQ(Day::from(*start, zone), day) << id.toStdString();
                EXPECT_LE(*start, instant) << id.toStdString() << " " << day.rawValue();
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 1000);
}

struct Adding {
    const char* day;
    int days;
    const char* result;
};

class DayAddingTest : public ::testing::TestWithParam<Adding> {};

TEST_P(DayAddingTest, CountsCalendarDaysInUTC) {
    const Adding& c = GetParam();
    EXPECT_EQ(Day(c.day).adding(c.days), Day(c.result));
}

INSTANTIATE_TEST_SUITE_P(
    Day, DayAddingTest,
    ::testing::Values(Adding{"2026-02-28", 1, "2026-03-01"}, Adding{"2024-02-28", 1, "2024-02-29"},
                      Adding{"2024-03-01", -1, "2024-02-29"}, Adding{"2025-12-31", 1, "2026-01-01"},
                      Adding{"2026-01-01", -1, "2025-12-31"}, Adding{"2026-01-31", 1, "2026-02-01"},
                      Adding{"2026-03-05", 365, "2027-03-05"},
                      Adding{"2026-03-05", -3650, "2016-03-07"},
                      // across the spring-forward night of Europe
                      Adding{"2026-03-28", 2, "2026-03-30"}, Adding{"2026-3-5", 0, "2026-03-05"},
                      Adding{"", 1, ""}, Adding{"soon", 1, "soon"},
                      Adding{"2026-02-30", 1, "2026-02-30"}));

TEST(Day, AddingDoesNotDependOnTheLocalZone) {
    const QByteArray saved = qgetenv("TZ");
    for (const char* zone : {"Pacific/Kiritimati", "America/Havana", "Europe/Zurich"}) {
        qputenv("TZ", zone);
        tzset();
        EXPECT_EQ(Day("2026-03-28").adding(1), Day("2026-03-29")) << zone;
        EXPECT_EQ(Day("2026-03-08").adding(1), Day("2026-03-09")) << zone;
    }
    if (saved.isEmpty()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", saved);
    }
    tzset();
}

TEST(Day, OrdersAndEqualsByText) {
    EXPECT_LT(Day("2026-03-05"), Day("2026-03-06"));
    EXPECT_LT(Day("2025-12-31"), Day("2026-01-01"));
    EXPECT_GT(Day("2026-3-5"), Day("2026-03-06")); // text order, not calendar order
    EXPECT_LE(Day("2026-03-05"), Day("2026-03-05"));
    EXPECT_GE(Day("é"), Day("z")); // beyond ASCII: by code point
    EXPECT_EQ(Day("2026-03-05").rawValue(), "2026-03-05");
    EXPECT_EQ(Day("2026-03-05").description(), "2026-03-05");
    std::unordered_set<Day> days{Day("2026-03-05"), Day("2026-03-05"), Day("2026-3-5")};
    EXPECT_EQ(days.size(), 2u);
}

TEST(Day, JSONFormIsTheBareTextTakenUnchecked) {
    EXPECT_EQ(encodeJSON(Day("2026-03-05")).value(), R"("2026-03-05")");
    EXPECT_EQ(decodeJSON<Day>(R"("next week")").value(), Day("next week"));
    EXPECT_EQ(decodeJSON<Day>("20260305").error().message, "expected a string, found a number");
    EXPECT_FALSE(decodeJSON<Day>(R"({"rawValue":"2026-03-05"})"));
}
