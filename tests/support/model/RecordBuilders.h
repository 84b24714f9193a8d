#pragma once

// Plain records for seeding snapshots and scripting server replies: titled after their id
// ("Task t1") unless a title is given, created and last changed at one fixed instant.
//
//   Snapshot snapshot;
//   snapshot.tasks = {quilm::test::makeTask("t1"), quilm::test::makeTask("t2", "Milk", 3)};

#include "Model/Records.h"

#include <cstdint>
#include <string>
#include <utility>

namespace quilm::test {

inline constexpr const char* recordStamp = "2025-01-01T00:00:00.000Z";

namespace detail {
template <class Record>
Record makeRecord(std::string id, std::string title, const char* kind, std::int64_t rev) {
    Record record;
    record.id = std::move(id);
    record.title = title.empty() ? kind + (" " + record.id) : std::move(title);
    record.createdAt = record.updatedAt = recordStamp;
    record.rev = rev;
    return record;
}
} // namespace detail

inline QuilmTask makeTask(std::string id, std::string title = "", std::int64_t rev = 0) {
    return detail::makeRecord<QuilmTask>(std::move(id), std::move(title), "Task", rev);
}

// In the anytime bucket.
inline Project makeProject(std::string id, std::string title = "", std::int64_t rev = 0) {
    Project project = detail::makeRecord<Project>(std::move(id), std::move(title), "Project", rev);
    project.when = Bucket::anytime;
    return project;
}

inline Area makeArea(std::string id, std::string title = "", std::int64_t rev = 0) {
    return detail::makeRecord<Area>(std::move(id), std::move(title), "Area", rev);
}

inline Heading makeHeading(std::string id, std::string projectId, std::string title = "",
                           std::int64_t rev = 0) {
    Heading heading = detail::makeRecord<Heading>(std::move(id), std::move(title), "Heading", rev);
    heading.projectId = std::move(projectId);
    return heading;
}

} // namespace quilm::test
