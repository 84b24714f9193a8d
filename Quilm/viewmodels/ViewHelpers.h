#pragma once

// Small pieces the view models share.

#include "Store/QuilmStore.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace quilm {

// Points `held` at the store behind `object` (none when it is not a store) and drops the
// connections the old store had to `receiver`. False when it already pointed there.
bool rebindStore(QPointer<QuilmStore>& held, QObject* object, QObject* receiver);

// The text without the characters `trims` picks at either end.
QString trimmedBy(const QString& text, bool (*trims)(QChar));

} // namespace quilm
