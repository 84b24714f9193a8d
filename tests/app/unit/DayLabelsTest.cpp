// Day labels and deadline texts: relative names near today, locale dates with the year only when
// it differs, whole calendar days across New Year, leap days and clock changes, in several zones.
#include "viewmodels/DayLabels.h"

#include <gtest/gtest.h>

#include <vector>

namespace quilm {
namespace {

// Zones far apart, and ones whose clocks change: a label or a count must never shift a day.
const std::vector<QByteArray> zones = {"UTC", "Pacific/Auckland", "America/Los_Angeles",
                                       "America/Sao_Paulo"};

struct LabelCase {
    const char* day;
    const char* today;
    const char* label;
};

TEST(RelativeDayLabel, NamesNearDaysAndFormatsOthersInTheLocale) {
    const std::vector<LabelCase> cases = {
        {"2025-03-04", "2025-03-04", "Today"},
        {"2025-03-05", "2025-03-04", "Tomorrow"},
        {"2025-03-03", "2025-03-04", "Yesterday"},
        {"2025-03-06", "2025-03-04", "Thu, Mar 6"},
        {"2025-02-20", "2025-03-04", "Thu, Feb 20"},
        // New Year: near days keep their names, the others show the year.
        {"2025-01-01", "2024-12-31", "Tomorrow"},
        {"2024-12-31", "2025-01-01", "Yesterday"},
        {"2025-01-02", "2024-12-30", "Thu, Jan 2, 2025"},
        {"2024-12-29", "2025-01-02", "Sun, Dec 29, 2024"},
        // Leap day.
        {"2024-02-29", "2024-02-28", "Tomorrow"},
        {"2024-03-01", "2024-02-29", "Tomorrow"},
        {"2024-03-01", "2024-02-28", "Fri, Mar 1"},
        {"2025-03-01", "2025-02-28", "Tomorrow"},
        // A day whose midnight is skipped by a clock change in Sao Paulo.
        {"2018-11-04", "2018-11-01", "Sun, Nov 4"},
        // Unreadable days show as they are.
        {"someday", "2025-03-04", "someday"},
        {"2025-02-30", "2025-03-04", "2025-02-30"},
    };
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (const QByteArray& name : zones) {
        const QTimeZone zone(name);
        ASSERT_TRUE(zone.isValid()) << name.constData();
        for (const LabelCase& c : cases)
            EXPECT_EQ(relativeDayLabel(Day(c.day), Day(c.today), zone, english), c.label)
                << c.day << " from " << c.today << " in " << name.constData();
    }
}

TEST(RelativeDayLabel, FollowsTheLocalesOrderAndNames) {
    struct LocaleCase {
        QLocale locale;
        const char* day;
        const char* label;
    };
    const std::vector<LocaleCase> cases = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "2025-03-06", "Thu, 6 Mar"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "2026-01-09", "Fri, 9 Jan 2026"},
        {QLocale(QLocale::German, QLocale::Germany), "2025-03-06", "Do., 6. März"},
        {QLocale(QLocale::German, QLocale::Germany), "2026-01-09", "Fr., 9. Jan. 2026"},
        {QLocale(QLocale::Japanese, QLocale::Japan), "2025-03-06", "3月6日木"},
    };
    for (const LocaleCase& c : cases)
        EXPECT_EQ(relativeDayLabel(Day(c.day), Day("2025-03-04"), QTimeZone::utc(), c.locale),
                  QString::fromUtf8(c.label))
            << c.locale.name().toStdString() << " " << c.day;
}

struct DaysCase {
    const char* from;
    const char* to;
    int days;
};

TEST(DaysBetween, CountsCalendarDaysWhateverTheClockDoes) {
    const std::vector<DaysCase> cases = {
        {"2025-03-04", "2025-03-04", 0},
        {"2025-03-04", "2025-03-05", 1},
        {"2025-03-05", "2025-03-04", -1},
        {"2024-12-31", "2025-01-01", 1},
        {"2024-12-25", "2025-01-04", 10},
        {"2024-02-28", "2024-03-01", 2},
        {"2025-02-28", "2025-03-01", 1},
        {"2024-01-01", "2025-01-01", 366},
        // Spring forward and fall back in Los Angeles and Auckland: 23- and 25-hour days.
        {"2025-03-08", "2025-03-10", 2},
        {"2025-11-01", "2025-11-03", 2},
        {"2025-04-05", "2025-04-07", 2},
        {"2025-09-27", "2025-09-29", 2},
        {"2018-11-03", "2018-11-05", 2},
        {"not a day", "2025-03-04", 0},
        {"2025-03-04", "2025-13-01", 0},
    };
    for (const QByteArray& name : zones) {
        const QTimeZone zone(name);
        for (const DaysCase& c : cases)
            EXPECT_EQ(daysBetween(Day(c.from), Day(c.to), zone), c.days)
                << c.from << " to " << c.to << " in " << name.constData();
    }
}

TEST(DeadlineText, SaysHowManyDaysAreLeftOrOverdue) {
    const std::vector<LabelCase> cases = {
        {"2025-03-04", "2025-03-04", "due today"},
        {"2025-03-05", "2025-03-04", "1 day left"},
        {"2025-03-06", "2025-03-04", "2 days left"},
        {"2025-03-03", "2025-03-04", "1 day overdue"},
        {"2025-02-22", "2025-03-04", "10 days overdue"},
        {"2025-01-01", "2024-12-31", "1 day left"},
        {"2024-03-01", "2024-02-28", "2 days left"},
        {"2027-11-30", "2025-03-04", "1001 days left"},
        {"soon", "2025-03-04", "due today"},
    };
    for (const QByteArray& name : zones) {
        const QTimeZone zone(name);
        for (const LabelCase& c : cases)
            EXPECT_EQ(deadlineText(Day(c.day), Day(c.today), zone), c.label)
                << c.day << " from " << c.today << " in " << name.constData();
    }
}

} // namespace
} // namespace quilm
