#include "viewmodels/StoreWatch.h"

#include <qcoro/qcorotask.h>

namespace quilm {

void StoreWatch::watch(QuilmStore* store, int tables, QObject* receiver,
                       std::function<void()> onChange) {
    clear();
    if (!store)
        return;
    auto on = [&](bool wanted, auto signal) {
        if (wanted)
            connections_.push_back(QObject::connect(store, signal, receiver, onChange));
    };
    on(tables & Tasks, &QuilmStore::tasksChanged);
    on(tables & Projects, &QuilmStore::projectsChanged);
    on(tables & Areas, &QuilmStore::areasChanged);
    on(tables & Headings, &QuilmStore::headingsChanged);
    on(tables & Outbox, &QuilmStore::outboxChanged);
    on(tables & Sync, &QuilmStore::syncStateChanged);
    on(tables & Today, &QuilmStore::todayChanged);
    connections_.push_back(QObject::connect(store, &QObject::destroyed, receiver, onChange));
}

void StoreWatch::clear() {
    for (const QMetaObject::Connection& connection : connections_)
        QObject::disconnect(connection);
    connections_.clear();
}

void syncInBackground(QuilmStore* store) {
    [](QPointer<QuilmStore> store) -> QCoro::Task<void> {
        if (store)
            co_await store->sync();
    }(store);
}

} // namespace quilm
