/*
 * Connects a view model's callback to the store's per-table change signals and keeps each
 * connection, so that a later watch, clear() or the destructor can undo them. watch() sends every
 * chosen table's signal to one plain callback. watchRecords() routes the record tables through the
 * single recordsChanged signal, filtered by table. It sends the other chosen tables through the
 * plain path, wrapped into an everything change. Both start by clearing, so one StoreWatch holds
 * at most one set of connections at a time.
 */
#include "viewmodels/StoreWatch.h"

namespace quilm {

namespace {

// The tables whose changes arrive through recordsChanged with the ids they touched. Outbox, Sync
// and Today have only plain signals.
constexpr int recordTables =
    StoreWatch::Tasks | StoreWatch::Projects | StoreWatch::Areas | StoreWatch::Headings;

// Maps a record's kind to its table bit. Trash maps to 0, so a change reported for it passes no
// filter in watchRecords().
int tableOf(EntityKind kind) {
    switch (kind) {
    case EntityKind::task:
        return StoreWatch::Tasks;
    case EntityKind::project:
        return StoreWatch::Projects;
    case EntityKind::area:
        return StoreWatch::Areas;
    case EntityKind::heading:
        return StoreWatch::Headings;
    case EntityKind::trash:
        break;
    }
    return 0;
}

} // namespace

void StoreWatch::connectTables(QuilmStore* store, int tables, QObject* receiver,
                               const std::function<void()>& onChange) {
    // Captures by reference, which is only sound because it is called within this function.
    // connect() keeps its own copy of onChange for each connection.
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
    // Connected whatever the mask, so a receiver hears the store being destroyed even when tables
    // is 0.
    connections_.push_back(QObject::connect(store, &QObject::destroyed, receiver, onChange));
}

void StoreWatch::watch(QuilmStore* store, int tables, QObject* receiver,
                       std::function<void()> onChange) {
    clear();
    if (store)
        connectTables(store, tables, receiver, onChange);
}

void StoreWatch::watchRecords(QuilmStore* store, int tables, QObject* receiver,
                              std::function<void(const StoreChange&)> onChange) {
    clear();
    if (!store)
        return;
    // One connection serves all record tables. The lambda keeps a copy of the mask and passes on
    // only changes of wanted tables; for example, tables = Tasks ignores a heading change.
    if (tables & recordTables)
        connections_.push_back(QObject::connect(store, &QuilmStore::recordsChanged, receiver,
                                                [tables, onChange](const StoreChange& change) {
                                                    if (tables & tableOf(change.table))
                                                        onChange(change);
                                                }));
    // Record bits are masked out so those tables are not connected a second time. This call also
    // connects destroyed, which is how the store going away arrives as an everything change.
    connectTables(store, tables & ~recordTables, receiver, [onChange] {
        StoreChange change;
        change.everything = true;
        onChange(change);
    });
}

// Runs at the start of each watch and in the destructor, so no connection outlives its StoreWatch
// or survives a rewatch.
void StoreWatch::clear() {
    for (const QMetaObject::Connection& connection : connections_)
        QObject::disconnect(connection);
    connections_.clear();
}

} // namespace quilm
