#pragma once

// Makes the kit's store known to QML by name, so that views type the store they pass to their
// C++ models.

#include "Store/QuilmStore.h"

#include <QObject>
#include <QtQml/qqml.h>

namespace quilm {

struct QuilmStoreForeign {
    Q_GADGET
    QML_FOREIGN(quilm::QuilmStore)
    QML_NAMED_ELEMENT(QuilmStore)
    QML_UNCREATABLE("The session opens the store")
};

} // namespace quilm
