#pragma once

// A store over an in-memory account on a manual clock, for the view models' tests: seed records,
// open, then read the outbox to see what an action wrote.

#include "ManualClock.h"
#include "RecordBuilders.h"

#include "API/HTTPTransport.h"

#include "Model/SnapshotStorage.h"
#include "Store/QuilmStore.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quilm::test {

class AccountFixture {
public:
    // 2025-03-04 05:06 UTC.
    ManualClock clock;
    QTimeZone zone = QTimeZone::utc();
    Snapshot seed;
    // Without one the store cannot reach any server.
    std::shared_ptr<HTTPTransport> transport;
    std::unique_ptr<QuilmStore> store;

    // Opens the store on what was seeded, without auto-sync.
    QuilmStore& open() {
        store = std::make_unique<QuilmStore>(APIClient(QUrl("http://quilm.test"), "tok", transport),
                                             MemorySnapshotStorage::make(seed), zone, false,
                                             clock.clock());
        return *store;
    }

    // Seeding: each reference holds until the next record of its kind is added.
    QuilmTask& task(std::string id, std::optional<std::string> title = std::nullopt) {
        return seeded(seed.tasks, makeTask(std::move(id)), title);
    }
    Project& project(std::string id, std::optional<std::string> title = std::nullopt) {
        return seeded(seed.projects, makeProject(std::move(id)), title);
    }
    Area& area(std::string id, std::optional<std::string> title = std::nullopt) {
        return seeded(seed.areas, makeArea(std::move(id)), title);
    }

    std::size_t writes() const { return store->outbox().size(); }

private:
    // Placed after the records of its kind; a given title, even an empty one, replaces the
    // builder's.
    template <class Record>
    static Record& seeded(std::vector<Record>& records, Record record,
                          const std::optional<std::string>& title) {
        if (title)
            record.title = *title;
        record.position = static_cast<double>(records.size() + 1);
        return records.emplace_back(std::move(record));
    }
};

} // namespace quilm::test
