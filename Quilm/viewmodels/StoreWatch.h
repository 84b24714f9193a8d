#pragma once

// Connects a view model to the change signals of the store tables it reads. Watching again (a
// new store, or none) drops the connections made before.

#include "Store/QuilmStore.h"

#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace quilm {

class StoreWatch {
public:
    enum Table {
        Tasks = 1 << 0,
        Projects = 1 << 1,
        Areas = 1 << 2,
        Headings = 1 << 3,
        Outbox = 1 << 4,
        Sync = 1 << 5,
        Today = 1 << 6,
    };

    StoreWatch() = default;
    StoreWatch(const StoreWatch&) = delete;
    StoreWatch& operator=(const StoreWatch&) = delete;
    ~StoreWatch() { clear(); }

    // `onChange` runs on `receiver` whenever one of the tables changes; the store going away
    // counts as a change too.
    void watch(QuilmStore* store, int tables, QObject* receiver, std::function<void()> onChange);
    void clear();

private:
    std::vector<QMetaObject::Connection> connections_;
};

// Starts one sync without waiting for it, as Sync Now and a window's activation do.
void syncInBackground(QuilmStore* store);

} // namespace quilm
