#pragma once

// The look of the seven fixed lists: title, symbol and palette colour, shared by the sidebar's
// rows and the list header. QML: the singleton Lists, e.g.
//   Symbol { name: Lists.symbol("today"); color: Theme.color(Lists.tint("today")) }

#include "Model/Enums.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <string_view>

namespace quilm {

// The palette colour's name ("sky", "sun", ...), as Theme.color() takes it.
std::string_view tint(ListKind list);
// "Inbox", "Today", ...: plain text, not localised.
std::string_view title(ListKind list);
// The symbol's name ("tray.fill", ...).
std::string_view symbol(ListKind list);

class Lists : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Every list's raw text, in the sidebar's order.
    Q_PROPERTY(QStringList kinds READ kinds CONSTANT)

public:
    using QObject::QObject;

    static QStringList kinds();
    // Each takes a list's raw text ("today"); an unknown text gives the empty text.
    Q_INVOKABLE QString tint(const QString& kind) const;
    Q_INVOKABLE QString title(const QString& kind) const;
    Q_INVOKABLE QString symbol(const QString& kind) const;
};

} // namespace quilm
