/*
 * Writes log lines to stderr and makes client text fit to put into one.
 */
#include "Log.h"

#include <cstdio>
#include <mutex>

namespace quilm::server {

LogSink stderrLog() {
    return [](std::string_view line) {
        static std::mutex mutex;
        std::lock_guard lock(mutex);
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
    };
}

// Escapes control bytes, DEL, every byte from 0x80 up and the backslash itself as \xHH, so an
// escape seen in the log can only come from here. A newline becomes \x0a. The cut counts input
// bytes, so the output can be longer than most.
std::string loggable(std::string_view text, std::size_t most) {
    std::string clean;
    for (std::size_t i = 0; i < text.size() && i < most; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c >= 0x7f || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            clean += escaped;
        } else {
            clean.push_back(static_cast<char>(c));
        }
    }
    return text.size() > most ? clean + "..." : clean;
}

} // namespace quilm::server
