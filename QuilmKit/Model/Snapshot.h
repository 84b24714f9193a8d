#pragma once

// Queued writes (the outbox) and the snapshot: everything a store keeps across launches.

#include "Model/Enums.h"
#include "Model/JSONValue.h"
#include "Model/RecordFields.h"
#include "Model/Records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace quilm {

// The record a write is about; for the Trash-emptying write the id is "trash".
struct EntityRef {
    EntityKind kind = EntityKind::task;
    std::string id{};

    EntityRef() = default;
    EntityRef(EntityKind kind, std::string id) : kind(kind), id(std::move(id)) {}

    bool operator==(const EntityRef&) const = default;
};

struct PendingWrite {
    std::string id{};
    std::string method{}; // "POST", "PATCH" or "DELETE"
    std::string path{};   // under the server address, beginning "/v1/"
    std::optional<JSONValue> body{};
    EntityRef entity{};

    bool operator==(const PendingWrite&) const = default;
};

struct Snapshot {
    std::int64_t rev = 0; // 0: never synced
    bool needsFullSync = false;
    std::vector<QuilmTask> tasks{};
    std::vector<Project> projects{};
    std::vector<Area> areas{};
    std::vector<Heading> headings{};
    std::vector<PendingWrite> outbox{}; // oldest first, the sending order

    bool operator==(const Snapshot&) const = default;
};

template <> struct RecordFields<EntityRef> {
    using R = EntityRef;
    static constexpr auto fields = std::tuple{field("kind", &R::kind), field("id", &R::id)};
};

template <> struct RecordFields<PendingWrite> {
    using R = PendingWrite;
    static constexpr auto fields = std::tuple{
        field("id", &R::id),     field("method", &R::method), field("path", &R::path),
        field("body", &R::body), field("entity", &R::entity),
    };
};

template <> struct RecordFields<Snapshot> {
    using R = Snapshot;
    static constexpr auto fields = std::tuple{
        field("rev", &R::rev),       field("needsFullSync", &R::needsFullSync),
        field("tasks", &R::tasks),   field("projects", &R::projects),
        field("areas", &R::areas),   field("headings", &R::headings),
        field("outbox", &R::outbox),
    };
};

} // namespace quilm
