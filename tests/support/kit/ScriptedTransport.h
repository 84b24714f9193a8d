#pragma once

// A fake HTTPTransport for tests: it answers each request with the next scripted step (a reply,
// a failure, a hang) and keeps every request it was given.
//
//   auto transport = std::make_shared<quilm::test::ScriptedTransport>();
//   transport->push(ScriptedTransport::json(200, R"({"rev":3,...})"));
//   transport->push(ScriptedTransport::fault(ScriptedTransport::Fault::drop));
//   APIClient client(QUrl("http://quilm.test"), "tok", transport);
//   ... runTask(client.sync(0)) ...
//   transport->requests()[0].url.path() == "/v1/sync"
//
// With the script used up, a handler set by setHandler() answers; without one the request fails
// as a transport error naming the unscripted request.

#include "API/HTTPTransport.h"

#include <chrono>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quilm::test {

class ScriptedTransport final : public HTTPTransport {
public:
    enum class Fault {
        transportError, // no connection: fails at once
        drop,           // the connection was lost after the request went out
        hang,           // no answer until releaseHung(), then fails as timed out
    };

    struct Step {
        int status = 200;
        std::string body;
        HTTPHeaders headers;
        std::optional<Fault> fault;
        std::string text; // the failure's text; empty gives a default per fault
        // Answers after this long on the event loop instead of at once.
        std::chrono::milliseconds delay{0};
        // Fails as TransportError::Kind::replyTooLarge, like a reply over the real limit.
        bool tooLarge = false;
    };

    static Step reply(int status, std::string body = {}, HTTPHeaders headers = {});
    // A reply with a JSON body and its Content-Type.
    static Step json(int status, std::string_view body);
    static Step fault(Fault kind, std::string text = {});
    // A server whose pulls answer with nothing new and whose every other request hangs, so
    // nothing changes behind a test's back.
    static std::shared_ptr<ScriptedTransport> quiet();

    ScriptedTransport();

    void push(Step step);
    using Handler = std::function<Step(const HTTPRequest&)>;
    void setHandler(Handler handler);

    // Every request in the order it came, hung ones included.
    const std::vector<HTTPRequest>& requests() const { return requests_; }
    // Scripted steps not used yet.
    std::size_t unused() const { return script_.size(); }
    // Requests waiting in a hang.
    std::size_t hungCount() const { return hung_->size(); }
    // Fails every hung request as timed out; they resume from here, one after the other.
    void releaseHung();

    QCoro::Task<TransportResult> send(HTTPRequest request) override;

private:
    std::deque<Step> script_;
    Handler handler_;
    std::vector<HTTPRequest> requests_;
    // Shared with the waiting coroutines, which take themselves off when they are destroyed.
    std::shared_ptr<std::vector<std::coroutine_handle<>>> hung_;
};

} // namespace quilm::test
