#pragma once

// The values that the store's operations take and the sync status that it shows.

#include "Model/Day.h"
#include "Model/Enums.h"
#include "Model/Records.h"
#include "Model/Wire.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quilm {

// The store's sync status. Two values are equal when they are the same case and, for `failed`,
// carry the same message.
class SyncState {
public:
    enum class Kind { idle, syncing, offline, unauthorized, failed };

    SyncState() = default;
    static SyncState idle() { return SyncState(Kind::idle); }
    static SyncState syncing() { return SyncState(Kind::syncing); }
    static SyncState offline() { return SyncState(Kind::offline); }
    static SyncState unauthorized() { return SyncState(Kind::unauthorized); }
    static SyncState failed(std::string message) {
        return SyncState(Kind::failed, std::move(message));
    }

    Kind kind() const { return kind_; }
    // The message of `failed`; empty for every other case.
    const std::string& message() const { return message_; }

    bool operator==(const SyncState&) const = default;

private:
    explicit SyncState(Kind kind, std::string message = {})
        : kind_(kind), message_(std::move(message)) {}

    Kind kind_ = Kind::idle;
    std::string message_;
};

// What quick add and the menus hand to addTask().
struct TaskDraft {
    std::string title;
    std::string notes;
    std::optional<WhenInput> when;
    std::optional<Day> deadline;
    std::optional<std::string> projectId;
    std::optional<std::string> areaId;
    std::optional<std::string> headingId;
    std::vector<std::string> tags;
    // The titles of the checklist steps.
    std::vector<std::string> checklist;

    TaskDraft() = default;
    explicit TaskDraft(std::string title) : title(std::move(title)) {}
};

// A change of one task, with the fields of the write it becomes: an unset field leaves the
// task's field as it is.
using TaskChanges = TaskWriteFields<WhenInput>;

// A change of one project, read like TaskChanges; a `when` of inbox counts as unset.
struct ProjectChanges {
    std::optional<std::string> title;
    std::optional<std::string> notes;
    std::optional<WhenInput> when;
    std::optional<std::optional<Day>> deadline;
    std::optional<std::optional<std::string>> areaId;
    std::optional<TaskStatus> status;
};

// Where a task is filed.
struct Placement {
    std::optional<std::string> projectId;
    std::optional<std::string> areaId;
    std::optional<std::string> headingId;

    bool operator==(const Placement&) const = default;
};

} // namespace quilm
