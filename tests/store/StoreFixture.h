#pragma once

// A store on a manual clock and a storage that can fail, with helpers to read back the writes
// that the store queued.

#include "FailingSnapshotStorage.h"
#include "ManualClock.h"
#include "RecordBuilders.h"

#include "Model/JSONValue.h"
#include "Store/QuilmStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace quilm {

inline void PrintTo(const JSONValue& value, std::ostream* out) {
    auto text = encodeJSON(value);
    *out << (text ? *text : std::string("<not encodable>"));
}

} // namespace quilm

namespace quilm::test {

// A client that is never asked anything: these tests do not sync.
inline APIClient offlineClient() {
    return APIClient(QUrl("http://127.0.0.1:9"), std::nullopt, nullptr);
}

class StoreTest : public ::testing::Test {
protected:
    QuilmStore& open(bool autoSync = false) {
        store =
            std::make_unique<QuilmStore>(offlineClient(), storage, zone, autoSync, clock.clock());
        return *store;
    }

    // The body of the last queued write, or null when it has none.
    JSONValue lastBody() const {
        const auto& outbox = store->outbox();
        if (outbox.empty() || !outbox.back().body)
            return JSONValue();
        return *outbox.back().body;
    }

    const PendingWrite& lastWrite() const { return store->outbox().back(); }

    const QuilmTask& task(const std::string& id) const { return store->tasks().at(id); }
    const Project& project(const std::string& id) const { return store->projects().at(id); }

    // A stored snapshot holding the given records, to open a store on.
    void seed(Snapshot snapshot) { storage = std::make_shared<FailingSnapshotStorage>(snapshot); }

    ManualClock clock;
    QTimeZone zone = QTimeZone::utc();
    std::shared_ptr<FailingSnapshotStorage> storage = std::make_shared<FailingSnapshotStorage>();
    std::unique_ptr<QuilmStore> store;
};

// Plain records at a given position in their lists, for seeding snapshots.
inline QuilmTask makeTask(std::string id, double position) {
    QuilmTask task = makeTask(std::move(id));
    task.position = position;
    return task;
}

inline Project makeProject(std::string id, double position) {
    Project project = makeProject(std::move(id));
    project.position = position;
    return project;
}

} // namespace quilm::test
