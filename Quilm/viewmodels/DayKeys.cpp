/*
 * Maps key presses to the next chosen day for the QML day picker, converting between the grid's
 * months counted from 0 and QDate's months counted from 1. Only presses with no modifier other
 * than keypad count. Any other press gives an invalid date, which step turns into an empty list.
 */
#include "viewmodels/DayKeys.h"

#include <QLocale>

namespace quilm {

namespace {

bool plain(Qt::KeyboardModifiers modifiers) {
    return (modifiers & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

QDate steppedDay(QDate from, int key, Qt::KeyboardModifiers modifiers) {
    if (!from.isValid() || !plain(modifiers))
        return {};
    switch (key) {
    case Qt::Key_Left:
        return from.addDays(-1);
    case Qt::Key_Right:
        return from.addDays(1);
    case Qt::Key_Up:
        return from.addDays(-7);
    case Qt::Key_Down:
        return from.addDays(7);
    case Qt::Key_PageUp:
        // addMonths keeps the day but clamps it to the target month's length: from 31 March, Page
        // Up gives the last day of February.
        return from.addMonths(-1);
    case Qt::Key_PageDown:
        return from.addMonths(1);
    case Qt::Key_Home:
        return QDate(from.year(), from.month(), 1);
    case Qt::Key_End:
        return QDate(from.year(), from.month(), from.daysInMonth());
    default:
        return {};
    }
}

// A day that does not exist, such as month 12 (QDate month 13), is invalid, so steppedDay returns
// an invalid date and the list stays empty.
QVariantList DayKeys::step(int year, int month, int day, int key, int modifiers) const {
    const QDate to =
        steppedDay(QDate(year, month + 1, day), key, Qt::KeyboardModifiers::fromInt(modifiers));
    if (!to.isValid())
        return {};
    return {to.year(), to.month() - 1, to.day()};
}

bool DayKeys::sets(int key, int modifiers) const {
    return (key == Qt::Key_Return || key == Qt::Key_Enter) &&
           plain(Qt::KeyboardModifiers::fromInt(modifiers));
}

QString DayKeys::spoken(int year, int month, int day) const {
    const QDate date(year, month + 1, day);
    return date.isValid() ? QLocale().toString(date, QLocale::LongFormat) : QString();
}

} // namespace quilm
