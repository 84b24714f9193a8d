#pragma once

// Choosing a day in the day picker with the keyboard: the arrows move a day or a week, Page Up
// and Page Down a month (to the same day, or the month's last), Home and End to the month's
// first and last day. The QML grid keeps the chosen day and draws it; this decides where it goes.

#include <QDate>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quilm {

// The day a key moves `from` to; an invalid date for keys that are no step, or when modifiers
// other than keypad are held.
QDate steppedDay(QDate from, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

class DayKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Days as the month grid numbers them (month from 0): [year, month, day] of the day a key
    // moves to, or an empty list when the key is no step.
    Q_INVOKABLE QVariantList step(int year, int month, int day, int key, int modifiers = 0) const;
    // Return and Enter set the chosen day.
    Q_INVOKABLE bool sets(int key, int modifiers = 0) const;
    // The day as a screen reader says it: the locale's long date, weekday included.
    Q_INVOKABLE QString spoken(int year, int month, int day) const;
};

} // namespace quilm
