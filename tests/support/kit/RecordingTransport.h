#pragma once

// A transport for tests against a real server: passes every request to a NetworkTransport and
// notes it with its outcome in a log that several clients may share. `onSend` runs as each
// request goes out, so that a test can act while the request is in flight.

#include "API/HTTPTransport.h"
#include "API/NetworkTransport.h"
#include "Model/JSONValue.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quilm::test {

// One request and how it ended; status 0 when no reply came.
struct Exchange {
    std::size_t client = 0;
    std::string method;
    std::string path;
    std::optional<JSONValue> body;
    int status = 0;
};

using ExchangeLog = std::vector<Exchange>;

class RecordingTransport final : public HTTPTransport {
public:
    explicit RecordingTransport(std::shared_ptr<ExchangeLog> log = std::make_shared<ExchangeLog>(),
                                std::size_t client = 0)
        : log_(std::move(log)), client_(client) {}

    std::function<void(const HTTPRequest&)> onSend;

    const ExchangeLog& log() const { return *log_; }

    QCoro::Task<TransportResult> send(HTTPRequest request) override;

private:
    NetworkTransport inner_;
    std::shared_ptr<ExchangeLog> log_;
    std::size_t client_;
};

} // namespace quilm::test
