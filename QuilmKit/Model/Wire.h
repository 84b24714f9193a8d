#pragma once

// The wire in one place: the server's paths, which the API client asks, the store queues writes
// to, the server routes and the tests script; and the helpers for the JSON bodies of the writes
// that the store queues.

#include "Model/Day.h"
#include "Model/Enums.h"
#include "Model/JSONValue.h"
#include "Model/Limits.h"
#include "Model/Records.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quilm::paths {

inline constexpr char enter[] = "/v1/enter";
inline constexpr char signup[] = "/v1/signup";
inline constexpr char login[] = "/v1/login";
inline constexpr char passwordForgot[] = "/v1/password/forgot";
inline constexpr char passwordReset[] = "/v1/password/reset";
inline constexpr char me[] = "/v1/me";
inline constexpr char tokens[] = "/v1/tokens";
inline constexpr char logout[] = "/v1/logout";
inline constexpr char sync[] = "/v1/sync";
inline constexpr char tasks[] = "/v1/tasks";
inline constexpr char projects[] = "/v1/projects";
inline constexpr char areas[] = "/v1/areas";
inline constexpr char headings[] = "/v1/headings";
inline constexpr char emptyTrash[] = "/v1/trash/empty";

// The collection of a kind of record ("/v1/tasks"); the trash has none and gives "".
std::string_view collection(EntityKind kind);
// One record of a collection: "/v1/tasks/<id>".
std::string record(EntityKind kind, std::string_view id);
// Putting a trashed task or project back: "/v1/tasks/<id>/restore".
std::string restore(EntityKind kind, std::string_view id);
// One device's token: "/v1/tokens/<id>".
std::string token(std::string_view id);

} // namespace quilm::paths

namespace quilm {

// The fields of a task write, each unset unless the write names it; for the three placement
// fields and the deadline, a set field holding nothing clears the task's field. The store takes
// "when" as the user gave it (WhenInput), the server as it travels (a bucket or a day).
template <class When> struct TaskWriteFields {
    std::optional<std::string> title;
    std::optional<std::string> notes;
    std::optional<When> when;
    std::optional<std::optional<Day>> deadline;
    std::optional<std::optional<std::string>> projectId;
    std::optional<std::optional<std::string>> areaId;
    std::optional<std::optional<std::string>> headingId;
    std::optional<std::vector<std::string>> tags;
    std::optional<std::vector<ChecklistItem>> checklist;
    std::optional<TaskStatus> status;
    std::optional<double> position;
};

} // namespace quilm

namespace quilm::body {

// A cleared value travels as JSON null.
inline JSONValue textOrNull(const std::optional<std::string>& text) {
    return text ? JSONValue(*text) : JSONValue();
}

inline JSONValue dayOrNull(const std::optional<Day>& day) {
    return day ? JSONValue(day->rawValue()) : JSONValue();
}

// "when" names the scheduled day when there is one, otherwise the bucket.
inline JSONValue when(Bucket bucket, const std::optional<Day>& scheduledFor) {
    return scheduledFor ? JSONValue(scheduledFor->rawValue()) : JSONValue(toString(bucket));
}

// The title, notes and deadline of a task or project change: each field the change sets is
// applied to the record and named in the body.
// Texts are cut to the limits that the server holds, so that it never refuses the write.
template <class Changes, class Record>
void applyTitleNotesDeadline(const Changes& changes, Record& record, JSONValue::Object& body) {
    if (changes.title) {
        record.title = clampedText(*changes.title, limits::title);
        body["title"] = record.title;
    }
    if (changes.notes) {
        record.notes = clampedText(*changes.notes, limits::notes);
        body["notes"] = record.notes;
    }
    if (changes.deadline) {
        record.deadline = *changes.deadline;
        body["deadline"] = dayOrNull(record.deadline);
    }
}

} // namespace quilm::body
