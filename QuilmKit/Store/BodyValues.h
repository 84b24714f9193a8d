#pragma once

// Small helpers for the JSON bodies of the writes that the store queues.

#include "Model/Day.h"
#include "Model/Enums.h"
#include "Model/JSONValue.h"
#include "Model/Limits.h"

#include <optional>
#include <string>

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
