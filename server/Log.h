#pragma once

// The server's log: one line per call, written whole. Whatever came from a client goes through
// loggable() first, so that no one can forge lines or send control characters to a terminal.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace quilm::server {

using LogSink = std::function<void(std::string_view line)>;

// Writes lines to stderr, one whole line at a time.
LogSink stderrLog();

// Client text as it goes into a line: at most `most` bytes (then "..."), every byte outside
// printable ASCII written as \xHH.
std::string loggable(std::string_view text, std::size_t most = 200);

} // namespace quilm::server
