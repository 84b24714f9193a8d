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
    static constexpr std::int64_t maxReplyBytes = std::int64_t{64} * 1024 * 1024;

    // With no manager given, the shared one is used.
    explicit NetworkTransport(QNetworkAccessManager* manager = nullptr);

    // Replaces the idle time-out of every request (tests use a short one); nothing restores the
    // request's own time-out.
    void setIdleTimeout(std::optional<std::chrono::milliseconds> timeout) {
        idleTimeout_ = timeout;
    }

    QCoro::Task<TransportResult> send(HTTPRequest request) override;

private:
    QPointer<QNetworkAccessManager> manager_;
    std::optional<std::chrono::milliseconds> idleTimeout_;
};

} // namespace quilm
