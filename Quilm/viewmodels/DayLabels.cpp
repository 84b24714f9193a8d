#include "viewmodels/DayLabels.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace quilm {

namespace {

// The calendar date a day starts on in a zone; nothing for an unreadable day.
std::optional<QDate> localDate(const Day& day, const QTimeZone& zone) {
    const std::optional<QDateTime> start = day.date(zone);
    if (!start)
        return std::nullopt;
    return start->toTimeZone(zone.isValid() ? zone : QTimeZone::utc()).date();
}

// One piece of a QDateTime format: a field ("yyyy", "MMM", "d") or literal text between fields.
struct FormatPiece {
    QString text;
    bool field = false;
};

bool isFieldLetter(QChar c) {
    return c == u'd' || c == u'M' || c == u'y' || c == u'h' || c == u'H' || c == u'm' ||
           c == u's' || c == u'z' || c == u'a' || c == u'A' || c == u't';
}

std::vector<FormatPiece> splitFormat(const QString& format) {
    std::vector<FormatPiece> pieces;
    auto literal = [&](QChar c) {
        if (pieces.empty() || pieces.back().field)
            pieces.push_back({QString(), false});
        pieces.back().text += c;
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'') {
            // A quoted run stays a literal, quotes and all, so that it reads back the same.
            const qsizetype end = format.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? format.size() : end + 1;
            for (qsizetype j = i; j < stop; ++j)
                literal(format[j]);
            i = stop;
        } else if (isFieldLetter(c)) {
            qsizetype j = i;
            while (j < format.size() && format[j] == c)
                ++j;
            pieces.push_back({format.mid(i, j - i), true});
            i = j;
        } else {
            literal(c);
            ++i;
        }
    }
    return pieces;
}

// The locale's long date with the weekday and month names abbreviated and, unless asked for,
// without the year and the separator that ties it to the rest.
QString shortDateFormat(const QLocale& locale, bool withYear) {
    std::vector<FormatPiece> pieces = splitFormat(locale.dateFormat(QLocale::LongFormat));
    for (FormatPiece& piece : pieces) {
        if (piece.text == u"dddd")
            piece.text = QStringLiteral("ddd");
        else if (piece.text == u"MMMM")
            piece.text = QStringLiteral("MMM");
    }
    const auto year = std::find_if(pieces.begin(), pieces.end(), [](const FormatPiece& piece) {
        return piece.field && piece.text.startsWith(u'y');
    });
    if (!withYear && year != pieces.end()) {
        // The year's own separator goes with it: the one before a trailing year, the one after
        // a leading or inner year.
        auto from = year, to = year + 1;
        if (to == pieces.end()) {
            if (from != pieces.begin() && !(from - 1)->field)
                --from;
        } else if (!to->field) {
            ++to;
        }
        pieces.erase(from, to);
    }
    QString format;
    for (const FormatPiece& piece : pieces)
        format += piece.text;
    return format.trimmed();
}

} // namespace

QString relativeDayLabel(const Day& day, const Day& today, const QTimeZone& zone,
                         const QLocale& locale) {
    if (day == today)
        return QStringLiteral("Today");
    if (day == today.adding(1))
        return QStringLiteral("Tomorrow");
    if (day == today.adding(-1))
        return QStringLiteral("Yesterday");
    const std::optional<QDate> date = localDate(day, zone);
    if (!date)
        return QString::fromStdString(day.rawValue());
    const bool sameYear = day.rawValue().substr(0, 4) == today.rawValue().substr(0, 4);
    return locale.toString(*date, shortDateFormat(locale, !sameYear));
}

int daysBetween(const Day& from, const Day& to, const QTimeZone& zone) {
    const std::optional<QDate> a = localDate(from, zone);
    const std::optional<QDate> b = localDate(to, zone);
    if (!a || !b)
        return 0;
    // Calendar days, not elapsed seconds: a day of 23 or 25 hours still counts as one.
    return static_cast<int>(a->daysTo(*b));
}

QString deadlineText(const Day& deadline, const Day& today, const QTimeZone& zone) {
    const int n = daysBetween(today, deadline, zone);
    if (n == 0)
        return QStringLiteral("due today");
    const long long count = n < 0 ? -static_cast<long long>(n) : n;
    return QStringLiteral("%1 %2 %3")
        .arg(QString::number(count), count == 1 ? QStringLiteral("day") : QStringLiteral("days"),
             n > 0 ? QStringLiteral("left") : QStringLiteral("overdue"));
}

} // namespace quilm
