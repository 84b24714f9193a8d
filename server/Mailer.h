#pragma once

// Outgoing e-mail. The server has no mail transport of its own: with a mail folder every message
// is written there as one .eml file (a relay or a test picks it up); without one nothing is sent.

#include "Clock.h"
#include "Log.h"

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

namespace quilm::server {

struct Mail {
    std::string to;
    std::string subject;
    std::string body;
};

class Mailer {
public:
    // A message that cannot be written is logged to `log` (never its address or text).
    Mailer(std::optional<std::filesystem::path> folder, Clock clock, LogSink log = {});

    bool enabled() const { return folder_.has_value(); }

    // Writes "<timestamp>-<n>.eml" atomically (a reader never sees half a file), readable by the
    // owner alone from its first byte. False when the folder is missing or the file could not be
    // written.
    bool send(const Mail& mail);

private:
    std::optional<std::filesystem::path> folder_;
    Clock clock_;
    LogSink log_;
    std::atomic<unsigned> counter_{0};
};

} // namespace quilm::server
