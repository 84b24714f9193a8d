#pragma once

// Small helpers for the JSON bodies of the writes that the store queues.

#include "Model/Day.h"
#include "Model/Enums.h"
#include "Model/JSONValue.h"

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

} // namespace quilm::body
