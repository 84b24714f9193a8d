#include "viewmodels/MainWindowModel.h"

#include "scene/Commands.h"

#include <qcoro/qcorotask.h>

namespace quilm {

MainWindowModel::MainWindowModel(QObject* parent) : QObject(parent), scene_(new Scene(this)) {
    timer_.setSingleShot(true);
    timer_.setInterval(defaultSyncInterval);
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &MainWindowModel::syncThenWait);
}

void MainWindowModel::setStore(QuilmStore* store) {
    if (store == store_)
        return;
    timer_.stop();
    store_ = store;
    scene_->setStore(store);
    emit storeChanged();
    syncThenWait();
}

void MainWindowModel::setActive(bool active) {
    if (activeKnown_ && active == active_)
        return;
    const bool becameActive = activeKnown_ && active;
    activeKnown_ = true;
    active_ = active;
    emit activeChanged();
    if (!becameActive || !store_)
        return;
    // The day first, so that the lists follow a midnight that passed in the background.
    store_->refreshToday();
    command::syncNow(store_);
}

void MainWindowModel::setSyncInterval(int milliseconds) {
    if (milliseconds == timer_.interval())
        return;
    timer_.setInterval(milliseconds);
    emit syncIntervalChanged();
}

void MainWindowModel::syncThenWait() {
    if (!store_)
        return;
    // The pause starts when the sync has returned; a model destroyed or moved to another store
    // meanwhile starts nothing more.
    [](QPointer<MainWindowModel> self, QPointer<QuilmStore> store) -> QCoro::Task<void> {
        co_await store->sync();
        if (self && self->store_ == store && store)
            self->timer_.start();
    }(this, store_);
}

} // namespace quilm
