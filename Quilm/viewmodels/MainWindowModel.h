#pragma once

// The window-wide work of the main window: a sync loop that syncs at once and then again a set
// time after each sync has returned, and, each time the window becomes active, a recount of
// today's day followed by one extra sync. Lives exactly as long as the window's content; its
// destruction stops the loop (a sync already running is left to finish). It makes the content's
// scene, whose store is the one set here.

#include "Store/QuilmStore.h"
#include "scene/Scene.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace quilm {

class MainWindowModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Setting a store starts the loop on it; null stops it.
    Q_PROPERTY(quilm::QuilmStore* store READ store WRITE setStore NOTIFY storeChanged)
    // Bound to the window's activity; the first value only records where it starts.
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(quilm::Scene* scene READ scene CONSTANT)
    // The pause after each sync of the loop, in milliseconds.
    Q_PROPERTY(int syncInterval READ syncInterval WRITE setSyncInterval NOTIFY syncIntervalChanged)

public:
    static constexpr int defaultSyncInterval = 30000;

    explicit MainWindowModel(QObject* parent = nullptr);

    QuilmStore* store() const { return store_; }
    void setStore(QuilmStore* store);
    bool isActive() const { return active_; }
    void setActive(bool active);
    int syncInterval() const { return timer_.interval(); }
    void setSyncInterval(int milliseconds);
    Scene* scene() const { return scene_; }

signals:
    void storeChanged();
    void activeChanged();
    void syncIntervalChanged();

private:
    void syncThenWait();

    QPointer<QuilmStore> store_;
    Scene* scene_;
    QTimer timer_;
    bool active_ = false;
    bool activeKnown_ = false;
};

} // namespace quilm
