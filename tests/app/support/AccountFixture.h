#pragma once

// A store over an in-memory account on a manual clock, for the view models' tests: seed records,
// open, then read the outbox to see what an action wrote.

#include "ManualClock.h"

#include "API/HTTPTransport.h"

#include "Model/SnapshotStorage.h"
#include "Store/QuilmStore.h"

#include <memory>
#include <optional>
#include <string>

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
        QuilmTask& task = seed.tasks.emplace_back();
        task.id = std::move(id);
        task.title = title ? *title : "Task " + task.id;
        task.position = static_cast<double>(seed.tasks.size());
        task.createdAt = task.updatedAt = "2025-01-01T00:00:00.000Z";
        return task;
    }
    Project& project(std::string id, std::optional<std::string> title = std::nullopt) {
        Project& project = seed.projects.emplace_back();
        project.id = std::move(id);
        project.title = title ? *title : "Project " + project.id;
        project.when = Bucket::anytime;
        project.position = static_cast<double>(seed.projects.size());
        project.createdAt = project.updatedAt = "2025-01-01T00:00:00.000Z";
        return project;
    }
    Area& area(std::string id, std::optional<std::string> title = std::nullopt) {
        Area& area = seed.areas.emplace_back();
        area.id = std::move(id);
        area.title = title ? *title : "Area " + area.id;
        area.position = static_cast<double>(seed.areas.size());
        area.createdAt = area.updatedAt = "2025-01-01T00:00:00.000Z";
        return area;
    }

    std::size_t writes() const { return store->outbox().size(); }
};

} // namespace quilm::test
