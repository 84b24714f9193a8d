#pragma once

// Makes the kit's store known to QML, so that views can pass it to their C++ models.

#include "Store/QuilmStore.h"

#include <QObject>
#include <QtQml/qqml.h>

namespace quilm {

struct QuilmStoreForeign {
    Q_GADGET
    QML_FOREIGN(quilm::QuilmStore)
    QML_ANONYMOUS
};

} // namespace quilm
