#pragma once

// The HTTPTransport over QtNetwork. Redirects are not followed, so a 3xx status reaches the
// caller as it came. A reply body larger than maxReplyBytes stops the transfer and fails with
// TransportError::Kind::replyTooLarge.

#include "API/HTTPTransport.h"

#include <QPointer>

#include <chrono>
#include <cstdint>
#include <optional>

class QNetworkAccessManager;

namespace quilm {

// The process's one network access manager, made on first use on the main thread and owned by
// the application object. Its requests go idle-time-out after 60 seconds and follow no redirect.
QNetworkAccessManager* sharedNetworkAccessManager();

class NetworkTransport final : public HTTPTransport {
public:
    // Far above a full pull of any account the server keeps (its records are bounded in size
    // and number), yet low enough that a runaway reply cannot exhaust memory.
    static constexpr std::int64_t maxReplyBytes = std::int64_t{1} << 30;

    // With no manager given, the shared one is used.
    explicit NetworkTransport(QNetworkAccessManager* manager = nullptr);

    // Replaces the idle time-out of every request (tests use a short one); nothing restores the
    // request's own time-out.
    void setIdleTimeout(std::optional<std::chrono::milliseconds> timeout) {
        idleTimeout_ = timeout;
    }

    // Replaces maxReplyBytes (tests use a small limit).
    void setMaxReplyBytes(std::int64_t limit) { maxReplyBytes_ = limit; }

    QCoro::Task<TransportResult> send(HTTPRequest request) override;

private:
    QPointer<QNetworkAccessManager> manager_;
    std::optional<std::chrono::milliseconds> idleTimeout_;
    std::int64_t maxReplyBytes_ = maxReplyBytes;
};

} // namespace quilm
