#pragma once

// A store over an in-memory account on a manual clock, for the view models' tests: seed records,
// open, then read the outbox to see what an action wrote.

#include "ManualClock.h"

#include "Model/SnapshotStorage.h"
#include "Store/QuilmStore.h"

#include <memory>
#include <string>

namespace quilm::test {

class AccountFixture {
public:
    // 2025-03-04 05:06 UTC.
    ManualClock clock;
    QTimeZone zone = QTimeZone::utc();
    Snapshot seed;
    std::unique_ptr<QuilmStore> store;

    // Opens the store on what was seeded; never syncs.
    QuilmStore& open() {
        store = std::make_unique<QuilmStore>(
            APIClient(QUrl("http://127.0.0.1:9"), std::nullopt, nullptr),
            MemorySnapshotStorage::make(seed), zone, false, clock.clock());
        return *store;
    }

    // Seeding: each reference holds until the next record of its kind is added.
    QuilmTask& task(std::string id, std::string title = {}) {
        QuilmTask& task = seed.tasks.emplace_back();
        task.id = std::move(id);
        task.title = title.empty() ? "Task " + task.id : std::move(title);
        task.position = static_cast<double>(seed.tasks.size());
        task.createdAt = task.updatedAt = "2025-01-01T00:00:00.000Z";
        return task;
    }
    Project& project(std::string id, std::string title = {}) {
        Project& project = seed.projects.emplace_back();
        project.id = std::move(id);
        project.title = title.empty() ? "Project " + project.id : std::move(title);
        project.when = Bucket::anytime;
        project.position = static_cast<double>(seed.projects.size());
        project.createdAt = project.updatedAt = "2025-01-01T00:00:00.000Z";
        return project;
    }
    Area& area(std::string id, std::string title = {}) {
        Area& area = seed.areas.emplace_back();
        area.id = std::move(id);
        area.title = title.empty() ? "Area " + area.id : std::move(title);
        area.position = static_cast<double>(seed.areas.size());
        area.createdAt = area.updatedAt = "2025-01-01T00:00:00.000Z";
        return area;
    }

    std::size_t writes() const { return store->outbox().size(); }
};

} // namespace quilm::test
