/*
 * Declares the account's records as plain structs with defaulted member-wise equality. Each is
 * tied to its JSON form through a RecordFields list of keys and member pointers, from which the
 * generic codec and hashRecord are built. The list order is the order keys are written and the
 * order the reader expects them. A field's type chooses its JSON rule: a plain member is required,
 * an optional may be missing or null, and a DefaultFalse reads as false when missing. The free
 * functions decide which fixed list a task shows in and sort tasks within it.
 */
#pragma once

// The account's records, their JSON forms, which fixed list a task is in and the lists' order.
// One JSON form serves the server's replies, the records it returns for pushed writes and the
// snapshot file.

#include "Model/Day.h"
#include "Model/Enums.h"
#include "Model/RecordFields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace quilm {

// Every member has an initialiser, so that designated initialisers may leave members out
// (-Wmissing-field-initializers).

struct ChecklistItem {
    std::string id{};
    std::string title{};
    bool done = false;

    bool operator==(const ChecklistItem&) const = default;
};

// A to-do item. deletedAt, status, when, scheduledFor and deadline together decide which fixed
// list it is in.
struct QuilmTask {
    std::string id{};
    std::string title{};
    std::string notes{};
    TaskStatus status = TaskStatus::open;
    Bucket when = Bucket::inbox;
    // A day after today puts an open task in Upcoming and keeps it out of Today, Anytime and
    // Someday.
    std::optional<Day> scheduledFor{};
    std::optional<Day> deadline{};
    std::optional<std::string> projectId{};
    std::optional<std::string> areaId{};
    std::optional<std::string> headingId{};
    std::vector<std::string> tags{};
    std::vector<ChecklistItem> checklist{};
    // The order within a list. Equal positions fall back to createdAt, compared as text, never to
    // the random id.
    double position = 0;
    // Logbook sorts on this text newest first. A missing value counts as empty text and so sorts
    // last.
    std::optional<std::string> completedAt{};
    // Missing or null in JSON reads as false, and it is always written.
    DefaultFalse purged{};
    std::string createdAt{};
    std::string updatedAt{};
    // Any value puts the task in Trash and out of every other list, whatever its status.
    std::optional<std::string> deletedAt{};
    std::int64_t rev = 0;

    bool operator==(const QuilmTask&) const = default;

    // Whether the task shows in a fixed list on the given day.
    bool isIn(ListKind list, const Day& today) const;
};

struct Project {
    std::string id{};
    std::string title{};
    std::string notes{};
    TaskStatus status = TaskStatus::open;
    Bucket when = Bucket::inbox;
    std::optional<Day> scheduledFor{};
    std::optional<Day> deadline{};
    std::optional<std::string> areaId{};
    std::vector<std::string> tags{};
    double position = 0;
    std::optional<std::string> completedAt{};
    DefaultFalse purged{};
    std::string createdAt{};
    std::string updatedAt{};
    std::optional<std::string> deletedAt{};
    std::int64_t rev = 0;

    bool operator==(const Project&) const = default;

    // Open and not in the Trash.
    bool isActive() const { return status == TaskStatus::open && !deletedAt; }
};

struct Area {
    std::string id{};
    std::string title{};
    double position = 0;
    std::string createdAt{};
    std::string updatedAt{};
    std::optional<std::string> deletedAt{};
    std::int64_t rev = 0;

    bool operator==(const Area&) const = default;
};

struct Heading {
    std::string id{};
    std::string projectId{};
    std::string title{};
    double position = 0;
    std::string createdAt{};
    std::string updatedAt{};
    std::optional<std::string> deletedAt{};
    std::int64_t rev = 0;

    bool operator==(const Heading&) const = default;
};

// The signed-in user as the server reports it.
struct Account {
    std::string id{};
    std::optional<std::string> email{};
    std::optional<std::string> name{};
    std::string timezone{};
    // A plain field, so an account reply without today fails to read.
    Day today{};
    DefaultFalse emailVerified{};

    bool operator==(const Account&) const = default;
};

// The server's answer to a pull.
struct SyncResponse {
    std::int64_t rev = 0;
    bool full = false;
    std::vector<QuilmTask> tasks{};
    std::vector<Project> projects{};
    std::vector<Area> areas{};
    std::vector<Heading> headings{};

    bool operator==(const SyncResponse&) const = default;
};

// done is a plain bool, so an item without it fails to read rather than defaulting to false.
template <> struct RecordFields<ChecklistItem> {
    using R = ChecklistItem;
    static constexpr auto fields =
        std::tuple{field("id", &R::id), field("title", &R::title), field("done", &R::done)};
};

template <> struct RecordFields<QuilmTask> {
    using R = QuilmTask;
    // Keys are written in this order. Reading tries the next listed key first, so a document in
    // this order matches each key on the first comparison.
    static constexpr auto fields = std::tuple{
        field("id", &R::id),
        field("title", &R::title),
        field("notes", &R::notes),
        field("status", &R::status),
        field("when", &R::when),
        field("scheduledFor", &R::scheduledFor),
        field("deadline", &R::deadline),
        field("projectId", &R::projectId),
        field("areaId", &R::areaId),
        field("headingId", &R::headingId),
        field("tags", &R::tags),
        field("checklist", &R::checklist),
        field("position", &R::position),
        field("completedAt", &R::completedAt),
        field("purged", &R::purged),
        field("createdAt", &R::createdAt),
        field("updatedAt", &R::updatedAt),
        field("deletedAt", &R::deletedAt),
        field("rev", &R::rev),
    };
};

template <> struct RecordFields<Project> {
    using R = Project;
    static constexpr auto fields = std::tuple{
        field("id", &R::id),
        field("title", &R::title),
        field("notes", &R::notes),
        field("status", &R::status),
        field("when", &R::when),
        field("scheduledFor", &R::scheduledFor),
        field("deadline", &R::deadline),
        field("areaId", &R::areaId),
        field("tags", &R::tags),
        field("position", &R::position),
        field("completedAt", &R::completedAt),
        field("purged", &R::purged),
        field("createdAt", &R::createdAt),
        field("updatedAt", &R::updatedAt),
        field("deletedAt", &R::deletedAt),
        field("rev", &R::rev),
    };
};

template <> struct RecordFields<Area> {
    using R = Area;
    static constexpr auto fields = std::tuple{
        field("id", &R::id),
        field("title", &R::title),
        field("position", &R::position),
        field("createdAt", &R::createdAt),
        field("updatedAt", &R::updatedAt),
        field("deletedAt", &R::deletedAt),
        field("rev", &R::rev),
    };
};

template <> struct RecordFields<Heading> {
    using R = Heading;
    static constexpr auto fields = std::tuple{
        field("id", &R::id),
        field("projectId", &R::projectId),
        field("title", &R::title),
        field("position", &R::position),
        field("createdAt", &R::createdAt),
        field("updatedAt", &R::updatedAt),
        field("deletedAt", &R::deletedAt),
        field("rev", &R::rev),
    };
};

template <> struct RecordFields<Account> {
    using R = Account;
    static constexpr auto fields = std::tuple{
        field("id", &R::id),       field("email", &R::email),
        field("name", &R::name),   field("timezone", &R::timezone),
        field("today", &R::today), field("emailVerified", &R::emailVerified),
    };
};

// Every member here is plain, so a pull reply missing any of these keys fails to read; empty lists
// must still be sent.
template <> struct RecordFields<SyncResponse> {
    using R = SyncResponse;
    static constexpr auto fields = std::tuple{
        field("rev", &R::rev),           field("full", &R::full),   field("tasks", &R::tasks),
        field("projects", &R::projects), field("areas", &R::areas), field("headings", &R::headings),
    };
};

// Free-function form of QuilmTask::isIn, with the same result.
inline bool isIn(const QuilmTask& task, ListKind list, const Day& today) {
    return task.isIn(list, today);
}

// The comparators of the lists: each answers whether the left task comes first.
bool positionOrder(const QuilmTask& left, const QuilmTask& right);
// Earlier scheduledFor text comes first, with tasks lacking one first of all; ties go to
// positionOrder.
bool upcomingOrder(const QuilmTask& left, const QuilmTask& right);
// Newest completion comes first; ties go to creation time only, not to position.
bool logbookOrder(const QuilmTask& left, const QuilmTask& right);
bool trashOrder(const QuilmTask& left, const QuilmTask& right);

using TaskOrder = bool (*)(const QuilmTask&, const QuilmTask&);
// The comparator of a list; no list orders by position.
TaskOrder orderFor(std::optional<ListKind> list);

// The same tasks in the list's order, by a stable sort: ties keep their input order.
std::vector<QuilmTask> sorted(std::vector<QuilmTask> tasks, std::optional<ListKind> list);

} // namespace quilm
