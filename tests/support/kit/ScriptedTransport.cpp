/*
 * Answers HTTP requests from a test's script instead of the network. Each request is recorded,
 * then answered by the next queued Step, else by the handler, else by a failure naming the
 * request. A Step may wait first, then fail as a transport error, a dropped connection or an
 * oversized reply, or return its status, headers and body. A hanging Step parks its coroutine in a
 * shared list until releaseHung resumes it, after which it ends with a time-out error. quiet()
 * answers only the sync GET with an empty change set and hangs every other request.
 */
#include "ScriptedTransport.h"

#include <qcoro/qcorotimer.h>

#include <algorithm>

namespace quilm::test {

namespace {

class HangAwaiter {
public:
    explicit HangAwaiter(std::shared_ptr<std::vector<std::coroutine_handle<>>> waiting)
        : waiting_(std::move(waiting)) {}
    // QCoro may copy an awaiter before it suspends; a copy is not yet waiting.
    HangAwaiter(const HangAwaiter& other) : waiting_(other.waiting_) {}
    HangAwaiter& operator=(const HangAwaiter&) = delete;
    // If the coroutine frame is destroyed while still suspended here, its handle is removed so
    // that releaseHung cannot resume it.
    ~HangAwaiter() {
        if (self_)
            std::erase(*waiting_, self_);
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> self) {
        self_ = self;
        waiting_->push_back(self);
    }
    // Clearing self_ on resumption keeps the destructor from erasing a handle that is no longer
    // waiting.
    void await_resume() noexcept { self_ = {}; }

private:
    std::shared_ptr<std::vector<std::coroutine_handle<>>> waiting_;
    std::coroutine_handle<> self_;
};

// Method and full URL, for the error text when no reply is scripted.
std::string describe(const HTTPRequest& request) {
    return request.method.toStdString() + " " + request.url.toString().toStdString();
}

} // namespace

ScriptedTransport::ScriptedTransport()
    : hung_(std::make_shared<std::vector<std::coroutine_handle<>>>()) {}

ScriptedTransport::Step ScriptedTransport::reply(int status, std::string body,
                                                 HTTPHeaders headers) {
    Step step;
    step.status = status;
    step.body = std::move(body);
    step.headers = std::move(headers);
    return step;
}

ScriptedTransport::Step ScriptedTransport::json(int status, std::string_view body) {
    return reply(status, std::string(body), {{"Content-Type", "application/json"}});
}

std::shared_ptr<ScriptedTransport> ScriptedTransport::quiet() {
    auto transport = std::make_shared<ScriptedTransport>();
    transport->setHandler([](const HTTPRequest& request) {
        if (request.method == "GET" && request.url.path() == "/v1/sync")
            return json(
                200, R"({"rev":1,"full":false,"tasks":[],"projects":[],"areas":[],"headings":[]})");
        return fault(Fault::hang);
    });
    return transport;
}

ScriptedTransport::Step ScriptedTransport::fault(Fault kind, std::string text) {
    Step step;
    step.fault = kind;
    step.text = std::move(text);
    return step;
}

void ScriptedTransport::push(Step step) {
    script_.push_back(std::move(step));
}

void ScriptedTransport::setHandler(Handler handler) {
    handler_ = std::move(handler);
}

void ScriptedTransport::releaseHung() {
    // The list is taken and emptied before any handle resumes, so a request that hangs again while
    // this loop runs waits for the next release, and erasures from resumed awaiters never touch
    // the vector being walked.
    const std::vector<std::coroutine_handle<>> waiting = std::exchange(*hung_, {});
    for (std::coroutine_handle<> handle : waiting)
        handle.resume();
}

QCoro::Task<TransportResult> ScriptedTransport::send(HTTPRequest request) {
    requests_.push_back(request);

    Step step;
    // Queued steps are used up first; the handler answers only once the script is empty.
    if (!script_.empty()) {
        step = std::move(script_.front());
        script_.pop_front();
    } else if (handler_) {
        step = handler_(request);
    } else {
        co_return std::unexpected(TransportError{
            TransportError::Kind::failed, "No reply is scripted for " + describe(request) + "."});
    }

    if (step.delay.count() > 0)
        co_await QCoro::sleepFor(step.delay);

    if (step.fault) {
        std::string text = step.text;
        switch (*step.fault) {
        case Fault::transportError:
            if (text.empty())
                text = "Could not connect to the server.";
            break;
        case Fault::drop:
            if (text.empty())
                text = "The network connection was lost.";
            break;
        case Fault::hang:
            // A hung request resumes only through releaseHung and then fails as a time-out.
            co_await HangAwaiter(hung_);
            if (text.empty())
                text = "The request timed out.";
            break;
        }
        co_return std::unexpected(TransportError{TransportError::Kind::failed, std::move(text)});
    }
    // The oversized-reply failure is reached only by steps without a fault.
    if (step.tooLarge)
        co_return std::unexpected(TransportError{TransportError::Kind::replyTooLarge,
                                                 "The server's reply is larger than 1 GiB."});

    co_return HTTPResponse{step.status, std::move(step.headers), std::move(step.body)};
}

} // namespace quilm::test
