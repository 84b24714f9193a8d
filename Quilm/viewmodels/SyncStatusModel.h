#pragma once

// The strip under the sidebar: shown only while syncing is offline, needs a new sign-in or
// failed, or while saving on this computer fails, with the number of unsent changes appended.

#include "Store/QuilmStore.h"
#include "viewmodels/StoreWatch.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstddef>
#include <optional>

namespace quilm {

struct SyncStatus {
    QString text;
    QString symbol;

    bool operator==(const SyncStatus&) const = default;
};

// Nothing while idle or syncing, whatever is unsent, unless the last save failed: that is said
// first, whatever the sync does.
std::optional<SyncStatus> syncStatus(const SyncState& state, std::size_t unsent,
                                     bool saveFailed = false);

class SyncStatusModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quilm::QuilmStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(bool shown READ isShown NOTIFY statusChanged)
    Q_PROPERTY(QString text READ text NOTIFY statusChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY statusChanged)

public:
    using QObject::QObject;

    QuilmStore* store() const { return store_; }
    void setStore(QuilmStore* store);
    bool isShown() const { return status_.has_value(); }
    QString text() const { return status_ ? status_->text : QString(); }
    QString symbol() const { return status_ ? status_->symbol : QString(); }

signals:
    void storeChanged();
    void statusChanged();

private:
    void update();

    QPointer<QuilmStore> store_;
    StoreWatch watch_;
    QMetaObject::Connection saveWatch_;
    std::optional<SyncStatus> status_;
};

} // namespace quilm
