#pragma once

// The one way a view model follows the store: connects it to the change signals of the store
// tables it reads. Watching again (a new store, or none) drops the connections made before.

#include "Store/QuilmStore.h"
#include "Store/StoreChange.h"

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
    // As above, but a record table's change arrives with the records it touched. A change of
    // Outbox, Sync or Today, and the store going away, arrive with `everything` set and no ids.
    void watchRecords(QuilmStore* store, int tables, QObject* receiver,
                      std::function<void(const StoreChange&)> onChange);
    void clear();

private:
    // The plain signals of the tables, and the store's end.
    void connectTables(QuilmStore* store, int tables, QObject* receiver,
                       const std::function<void()>& onChange);

    std::vector<QMetaObject::Connection> connections_;
};

} // namespace quilm
