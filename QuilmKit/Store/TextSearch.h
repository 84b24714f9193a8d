#pragma once

// Lower-casing and substring search for the store's queries. Plain ASCII text, by far the most
// common, is handled byte by byte; anything else goes through Qt's Unicode case mapping.

#include "Model/Text.h"

#include <string>
#include <string_view>

namespace quilm {

std::string lowerCased(std::string_view text);

// The needle of a search: trimmed of spaces and tabs, then lower-cased.
std::string searchNeedle(std::string_view query);

// Whether `text`, lower-cased, contains `lowerNeedle` (already lower-cased).
bool containsLowerCased(std::string_view text, std::string_view lowerNeedle);

// Whether `text`, lower-cased, equals `lowerOther` (already lower-cased).
bool equalsLowerCased(std::string_view text, std::string_view lowerOther);

} // namespace quilm
