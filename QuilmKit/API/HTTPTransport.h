#pragma once

// What the API client hands to the network and gets back. The interface lets tests script replies
// and faults; NetworkTransport is the real one over QtNetwork.

#include <QByteArray>
#include <QByteArrayView>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quilm {

using HTTPHeaders = std::vector<std::pair<QByteArray, QByteArray>>;

// The value of the first header with this name (names compare without regard to case).
std::optional<QByteArray> findHeader(const HTTPHeaders& headers, QByteArrayView name);

struct HTTPRequest {
    QUrl url;
    QByteArray method;
    HTTPHeaders headers; // in the order they were set
    std::optional<std::string> body;
    // How long the request may stay idle before it fails.
    std::chrono::milliseconds timeout{60'000};

    std::optional<QByteArray> header(QByteArrayView name) const {
        return findHeader(headers, name);
    }
};

struct HTTPResponse {
    int status = 0;
    HTTPHeaders headers;
    std::string body;

    std::optional<QByteArray> header(QByteArrayView name) const {
        return findHeader(headers, name);
    }
};

struct TransportError {
    enum class Kind {
        failed,        // nothing usable came back: no connection, time-out, connection lost
        replyTooLarge, // the reply body passed the transport's limit; reading stopped
    };
    Kind kind = Kind::failed;
    // A sentence for the user; never holds the request's headers or body.
    std::string message;

    bool operator==(const TransportError&) const = default;
};

using TransportResult = std::expected<HTTPResponse, TransportError>;

// Sends one finished request and suspends the calling coroutine until the whole reply is in.
// Every status that the server answers with is a reply, not a failure. Implementations are used
// by several coroutines at once on the main thread.
class HTTPTransport {
public:
    virtual ~HTTPTransport() = default;
    virtual QCoro::Task<TransportResult> send(HTTPRequest request) = 0;
};

} // namespace quilm
