#pragma once

// The short texts shown for days: "Today", "Tomorrow", "Yesterday" or a locale-formatted date,
// and the "3 days left" / "1 day overdue" text of a deadline. Callers pass the store's today;
// nothing here reads the clock. The zone and locale default to the device's own and are
// parameters only so that tests can pin them.

#include "Model/Day.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace quilm {

// "Today", "Tomorrow", "Yesterday", or the abbreviated weekday, month and day in the locale's
// order, with the year only when it is not today's year. An unreadable day gives its raw text.
QString relativeDayLabel(const Day& day, const Day& today,
                         const QTimeZone& zone = QTimeZone::systemTimeZone(),
                         const QLocale& locale = QLocale());

// Whole calendar days from `from` to `to`: positive when `to` is later, 0 when either day is
// unreadable.
int daysBetween(const Day& from, const Day& to,
                const QTimeZone& zone = QTimeZone::systemTimeZone());

// "due today", "1 day left", "3 days left", "1 day overdue", "10 days overdue". Not localised.
QString deadlineText(const Day& deadline, const Day& today,
                     const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace quilm
