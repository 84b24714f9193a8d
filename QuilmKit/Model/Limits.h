#pragma once

// The sizes a record may have, held alike by the store (which keeps every edit inside them) and
// by quilm-server (which refuses what lies outside them), so that the server never refuses a
// record that the app has accepted. Characters are Unicode code points.

#include <cstddef>
#include <string>
#include <string_view>

namespace quilm::limits {

inline constexpr std::size_t idBytes = 128;
// A task's, project's, area's or heading's title.
inline constexpr std::size_t title = 10000;
inline constexpr std::size_t notes = 100000;
inline constexpr std::size_t tag = 200;
inline constexpr std::size_t tags = 1000;
inline constexpr std::size_t checklistItems = 1000;
inline constexpr std::size_t checklistItemTitle = 1000;

// The most bytes one character can take in a JSON text: an astral character written as two
// \u escapes.
inline constexpr std::size_t jsonBytesPerCharacter = 12;

// The largest JSON body of a write about one record within these limits, whoever writes it:
// a task's (the largest record) with every text at its limit and every character at its
// longest, plus a generous allowance for keys, punctuation, days, numbers and placement ids.
inline constexpr std::size_t maxRecordBodyBytes =
    jsonBytesPerCharacter * (title + notes) + tags * (jsonBytesPerCharacter * tag + 8) +
    checklistItems * (idBytes + jsonBytesPerCharacter * checklistItemTitle + 64) + 4 * idBytes +
    4096;

} // namespace quilm::limits

namespace quilm {

// Unicode code points in UTF-8 text.
std::size_t characterCount(std::string_view text);

// The text cut after its first `maxChars` code points; unchanged when it is no longer.
std::string clampedText(std::string_view text, std::size_t maxChars);

} // namespace quilm
