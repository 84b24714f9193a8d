// What goes on the wire: the real transport against an HTTP server on a loopback port inside the
// test, and against sockets that never answer or hang up.

#include "API/APIClient.h"
#include "API/NetworkTransport.h"
#include "APIPrinters.h"
#include "RunTask.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace quilm {
namespace {

using test::runTask;
using namespace std::chrono_literals;

// One request as the loopback server received it, copied out under the server's mutex so a test
// can inspect it after the call has returned.
struct Seen {
    std::string method;
    std::string target; // as sent: path and query, still percent-encoded
    httplib::Headers headers;
    std::string body;

    // Gives the first value stored under the name, or nullopt when the request lacked the header;
    // the tests compare against nullopt to prove a header was not sent at all.
    std::optional<std::string> header(const std::string& name) const {
        auto it = headers.find(name);
        if (it == headers.end())
            return std::nullopt;
        return it->second;
    }
};

// An HTTP server on a free loopback port, answering every request with `answer`.
class LoopbackServer {
public:
    using Answer = std::function<void(const httplib::Request&, httplib::Response&)>;

    // Routes every path for five methods to one handler, binds a free port on `host`, and starts
    // the listen loop only if binding worked, so the port stays at -1 or 0 when `host` cannot be
    // bound (as with a machine without IPv6 loopback).
    explicit LoopbackServer(const std::string& host) {
        server_.set_keep_alive_timeout(1);
        // A routed handler, not a pre-routing one: only routed requests have their body read.
        const auto handle = [this](const httplib::Request& request, httplib::Response& response) {
            // The answer is copied under the lock and run outside it, so a test that swaps the
            // answer with answer() never races a request in flight, and a slow answer does not
            // block answer() or seen().
            Answer answer;
            {
                std::lock_guard lock(mutex_);
                // The request is recorded before it is answered, so it is counted even when the
                // answer sets a failing status.
                seen_.push_back({request.method, request.target, request.headers, request.body});
                answer = answer_;
            }
            if (answer)
                answer(request, response);
        };
        // The pattern ".*" matches every path, so requests to any address reach the same handler.
        server_.Get(".*", handle);
        server_.Post(".*", handle);
        server_.Put(".*", handle);
        server_.Patch(".*", handle);
        server_.Delete(".*", handle);
        // bind_to_any_port picks a free port itself, so parallel test runs do not collide on a
        // fixed one.
        port_ = server_.bind_to_any_port(host);
        if (port_ > 0) {
            thread_ = std::thread([this] { server_.listen_after_bind(); });
            // stop() does nothing to a server whose loop has not begun, which would then never
            // end: a test that finishes at once would hang in its tear-down.
            while (!server_.is_running())
                std::this_thread::sleep_for(1ms);
        }
    }
    // stop() must come before join(): the thread runs the listen loop, which only returns once the
    // server is stopped.
    ~LoopbackServer() {
        server_.stop();
        if (thread_.joinable())
            thread_.join();
    }

    int port() const { return port_; }

    // Clearing the record here gives each test, and each loop round that calls answer(), a count
    // of only its own requests; only() and the size checks rely on this.
    void answer(Answer answer) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
        seen_.clear();
    }
    // Returns a copy, so the caller reads it without holding the lock while the server thread goes
    // on recording.
    std::vector<Seen> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    std::mutex mutex_;
    Answer answer_;
    std::vector<Seen> seen_;
};

void answerJSON(httplib::Response& response, int status, const std::string& body) {
    response.status = status;
    response.set_content(body, "application/json");
}

// The reply most tests want: an account that the client's me() call decodes.
constexpr char accountJSON[] =
    R"({"id":"u1","email":"ann@example.com","timezone":"UTC","today":"2026-03-05"})";

class WireTest : public ::testing::Test {
protected:
    // One server serves the whole suite; SetUp resets its answer and record before each test, so
    // tests do not see one another's requests.
    static void SetUpTestSuite() { server = new LoopbackServer("127.0.0.1"); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    // Fails every test plainly when the suite's server could not bind, instead of sending requests
    // to port -1.
    void SetUp() override {
        ASSERT_GT(server->port(), 0);
        server->answer([](const httplib::Request&, httplib::Response& response) {
            answerJSON(response, 200, accountJSON);
        });
    }

    QUrl base(const QString& path = {}) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server->port()).arg(path));
    }
    // The default token is the one the tests expect back as "Bearer tok-123".
    APIClient client(std::optional<std::string> token = std::string("tok-123")) const {
        return APIClient(base(), std::move(token), transport);
    }
    // Expects exactly one request since the last answer(); on none it returns an empty Seen, so
    // the field checks that follow fail instead of reading past the end.
    Seen only() const {
        const std::vector<Seen> seen = server->seen();
        EXPECT_EQ(seen.size(), 1u);
        return seen.empty() ? Seen{} : seen.front();
    }

    static inline LoopbackServer* server = nullptr;
    // A fresh transport for each test, so limits set by setMaxReplyBytes or setIdleTimeout do not
    // carry into later tests.
    std::shared_ptr<NetworkTransport> transport = std::make_shared<NetworkTransport>();
};

TEST_F(WireTest, GetWithQueryAndTokenButNoBody) {
    server->answer([](const httplib::Request&, httplib::Response& response) {
        answerJSON(response, 200,
                   R"({"rev":42,"full":false,"tasks":[],"projects":[],)"
                   R"("areas":[],"headings":[]})");
    });
    const APIResult<SyncResponse> pulled = runTask(client().sync(42));
    ASSERT_TRUE(pulled) << pulled.error().message();
    EXPECT_EQ(pulled->rev, 42);

    const Seen seen = only();
    EXPECT_EQ(seen.method, "GET");
    // The revision passed to sync() goes out as the `since` query parameter: 42 gives "?since=42".
    EXPECT_EQ(seen.target, "/v1/sync?since=42");
    EXPECT_EQ(seen.header("Authorization"), "Bearer tok-123");
    // A GET carries neither Content-Type nor Accept, only the token.
    EXPECT_EQ(seen.header("Content-Type"), std::nullopt);
    EXPECT_EQ(seen.header("Accept"), std::nullopt);
    EXPECT_EQ(seen.body, "");
}

TEST_F(WireTest, QueryGoesSortedAndEncoded) {
    ASSERT_TRUE(runTask(client().request("GET", "/v1/tasks",
                                         {{"view", "today"}, {"since", "1"}, {"q", "a+b &c"}})));
    // Parameters go out sorted by name (q, since, view), not in the order given; "+" becomes %2B,
    // space %20 and "&" %26, so the server cannot read the plus as a space or the ampersand as a
    // new parameter.
    EXPECT_EQ(only().target, "/v1/tasks?q=a%2Bb%20%26c&since=1&view=today");
}

TEST_F(WireTest, BodyBytesAndContentType) {
    ASSERT_TRUE(runTask(client().request(
        "PATCH", "/v1/tasks/t1", {},
        JSONValue(JSONValue::Object{{"title", "Milk \"2%\" ü"}, {"deadline", nullptr}}))));
    const Seen seen = only();
    EXPECT_EQ(seen.method, "PATCH");
    EXPECT_EQ(seen.target, "/v1/tasks/t1");
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
    // Keys go out sorted (deadline before title), the null value is kept, the quotes are escaped,
    // and "ü" is compared as raw UTF-8 bytes in the body.
    EXPECT_EQ(seen.body, R"({"deadline":null,"title":"Milk \"2%\" ü"})");
}

TEST_F(WireTest, CallsWithoutBodySendNoContentType) {
    struct Case {
        const char* method;
        // Each call is wrapped to return a bool, so calls with different result types fit one
        // table.
        std::function<QCoro::Task<bool>(APIClient)> call;
        const char* target;
    };
    // Awaits any result type and keeps only whether it succeeded.
    const auto ok = [](auto task) -> QCoro::Task<bool> {
        const auto result = co_await task;
        co_return result.has_value();
    };
    const Case cases[] = {
        {"POST", [&](APIClient c) { return ok(c.logout()); }, "/v1/logout"},
        {"DELETE", [&](APIClient c) { return ok(c.deleteAccount()); }, "/v1/me"},
        {"DELETE", [&](APIClient c) { return ok(c.revokeToken("k 1")); }, "/v1/tokens/k%201"},
        {"DELETE",
         [&](APIClient c) {
             return ok(c.perform({"w", "DELETE", "/v1/tasks/t9", std::nullopt, {}}));
         },
         "/v1/tasks/t9"},
    };
    for (const Case& c : cases) {
        // Resetting the answer each round also clears the record that only() checks; 204 sends a
        // success with no body.
        server->answer(
            [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
        EXPECT_TRUE(runTask(c.call(client()))) << c.target;
        const Seen seen = only();
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.target, c.target);
        EXPECT_EQ(seen.header("Authorization"), "Bearer tok-123");
        EXPECT_EQ(seen.header("Content-Type"), std::nullopt) << c.target;
        EXPECT_EQ(seen.body, "");
    }
}

TEST_F(WireTest, SignInGoesWithoutAuthorization) {
    server->answer([](const httplib::Request&, httplib::Response& response) {
        answerJSON(response, 200, R"({"user":{"id":"u1","email":"a@b.c"},"token":{"token":"n"}})");
    });
    const APIResult<SignedIn> signedIn =
        runTask(APIClient::logIn(base(), "a@b.c", "pw", "Mac", transport));
    EXPECT_EQ(signedIn, (SignedIn{"u1", "a@b.c", "n"}));
    const Seen seen = only();
    EXPECT_EQ(seen.target, "/v1/login");
    EXPECT_EQ(seen.header("Authorization"), std::nullopt);
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
    // The login body's keys are sorted: device, email, password.
    EXPECT_EQ(seen.body, R"({"device":"Mac","email":"a@b.c","password":"pw"})");
}

TEST_F(WireTest, BaseAddressWithAPath) {
    // A base address with or without a trailing slash must give "/api/v1/me": no doubled slash,
    // and the base path is kept.
    for (const QString& path : {QStringLiteral("/api"), QStringLiteral("/api/")}) {
        server->answer([](const httplib::Request&, httplib::Response& response) {
            answerJSON(response, 200, accountJSON);
        });
        ASSERT_TRUE(runTask(APIClient(base(path), std::nullopt, transport).me()));
        EXPECT_EQ(only().target, "/api/v1/me");
    }
}

TEST_F(WireTest, FailingStatusesCarryTheErrorBody) {
    struct Case {
        int status;
        std::string body;
        APIError error;
    };
    // A JSON error body supplies its own code and message; an HTML or empty body falls back to
    // "http_error" with the status in the message, as with 404 and 407.
    const Case cases[] = {
        {401, R"({"error":{"code":"unauthorized","message":"Sign in again."}})",
         APIError::http(401, "unauthorized", "Sign in again.")},
        {404, "<html>Not Found</html>",
         APIError::http(404, "http_error", "The server answered with HTTP 404.")},
        {400, R"({"error":{"code":"invalid_input","message":"Bad."}})",
         APIError::http(400, "invalid_input", "Bad.")},
        {407, "", APIError::http(407, "http_error", "The server answered with HTTP 407.")},
        {429, R"({"error":{"code":"rate_limited","message":"Slow down."}})",
         APIError::http(429, "rate_limited", "Slow down.")},
        {500, R"({"error":{"code":"internal","message":"Oops."}})",
         APIError::http(500, "internal", "Oops.")},
    };
    for (const Case& c : cases) {
        // `c` is captured by reference; runTask completes the call before the loop moves on and
        // answer() replaces the handler.
        server->answer([&c](const httplib::Request&, httplib::Response& response) {
            answerJSON(response, c.status, c.body);
        });
        EXPECT_EQ(runTask(client().me()), std::unexpected(c.error)) << c.status;
    }
}

TEST_F(WireTest, RedirectsAreNotFollowed) {
    for (int status : {301, 302, 303, 307, 308}) {
        server->answer([status](const httplib::Request& request, httplib::Response& response) {
            // Any other path answers with success, so following the redirect to "/elsewhere" would
            // turn the expected error into a success.
            if (request.path == "/v1/me") {
                response.status = status;
                response.set_header("Location", "/elsewhere");
            } else {
                answerJSON(response, 200, accountJSON);
            }
        });
        EXPECT_EQ(runTask(client().me()),
                  std::unexpected(APIError::http(status, "http_error",
                                                 "The server answered with HTTP " +
                                                     std::to_string(status) + ".")));
        // A single recorded request shows that the client never went to the Location.
        EXPECT_EQ(server->seen().size(), 1u) << status;
    }
}

// A full pull of a big account is larger than 64 MiB; it must still come through.
TEST_F(WireTest, RepliesUpToOneGibibyteComeThrough) {
    // The real limit is 1 << 30 bytes, which is 1073741824 bytes, or 1 GiB.
    EXPECT_EQ(NetworkTransport::maxReplyBytes, std::int64_t{1} << 30);
    // 65 × 1024 × 1024 is 68157440 bytes, just over 64 MiB and well below the limit.
    const std::size_t size = 65 * 1024 * 1024;
    server->answer([size](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(size, 'x'), "application/octet-stream");
    });
    const APIResult<std::string> result = runTask(client().request("GET", "/v1/big"), 60s);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->size(), size);
}

TEST_F(WireTest, ReplyBodyLimit) {
    using Size = std::size_t;
    // A lower limit than the real one, so that the test moves megabytes, not gibibytes.
    const Size limit = 8 * 1024 * 1024;
    // Set on this test's own transport, so the lower limit does not outlast the test.
    transport->setMaxReplyBytes(static_cast<std::int64_t>(limit));
    struct Case {
        const char* name;
        Size size;
        bool chunked; // no Content-Length: only counting the bytes can stop it
        bool fits;
    };
    // 8388608 bytes exactly fits; 8388609 does not; the chunked case streams 12 MiB with no length
    // given up front.
    for (const Case& c :
         {Case{"at the limit", limit, false, true}, Case{"one byte over", limit + 1, false, false},
          Case{"streamed over", limit + 4 * 1024 * 1024, true, false}}) {
        server->answer([c](const httplib::Request&, httplib::Response& response) {
            if (!c.chunked) {
                response.set_content(std::string(c.size, 'x'), "application/octet-stream");
                return;
            }
            // Held through a shared_ptr because the provider is copied into the response and
            // called again for every chunk, so the count must outlive each call.
            auto sent = std::make_shared<Size>(0);
            response.set_chunked_content_provider("application/octet-stream",
                                                  [c, sent](Size, httplib::DataSink& sink) {
                                                      // Each call writes 1 MiB until the count reaches the
                                                      // size: for 12 MiB that is twelve writes, after
                                                      // which the next call ends the stream. A write that
                                                      // fails, such as after the client closes the
                                                      // connection, returns false and stops the provider.
                                                      const std::string chunk(1024 * 1024, 'x');
                                                      if (*sent >= c.size) {
                                                          sink.done();
                                                          return true;
                                                      }
                                                      *sent += chunk.size();
                                                      return sink.write(chunk.data(), chunk.size());
                                                  });
        });
        const APIResult<std::string> result = runTask(client().request("GET", "/v1/big"), 60s);
        if (c.fits) {
            ASSERT_TRUE(result) << c.name << ": " << result.error().message();
            EXPECT_EQ(result->size(), c.size) << c.name;
        } else {
            // The error names the limit in MiB, so 8388608 bytes is written as "8 MiB".
            EXPECT_EQ(result, std::unexpected(APIError::invalidResponse(
                                  "The server's reply is larger than 8 MiB.")))
                << c.name;
        }
    }
}

TEST_F(WireTest, ServerThatNeverAnswersTimesOut) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // Accepted sockets are kept open and never read from, so the request goes out but no reply
    // ever comes; Qt makes them children of the server, which destroys them with it.
    std::vector<QTcpSocket*> held; // accepted and left alone
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = silent.nextPendingConnection())
            held.push_back(socket);
    });
    // 300 ms is far below the 20 s given to runTask, so only the transport's own idle timer can
    // end the call with a timeout.
    transport->setIdleTimeout(300ms);
    const QUrl address(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
    const APIResult<Account> result =
        runTask(APIClient(address, std::string("t"), transport).me(), 20s);
    EXPECT_EQ(result, std::unexpected(APIError::transport("The request timed out.")));
    // At least one accepted socket shows a connection was made, so the failure is a timeout and
    // not a refused connection.
    EXPECT_FALSE(held.empty());
}

TEST_F(WireTest, ServerThatHangsUpIsATransportFailure) {
    QTcpServer rude;
    ASSERT_TRUE(rude.listen(QHostAddress::LocalHost));
    QObject::connect(&rude, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = rude.nextPendingConnection()) {
            // Each connection is closed as soon as it is accepted, before any reply, so the client
            // sees the connection drop.
            socket->close();
            socket->deleteLater();
        }
    });
    const QUrl address(QStringLiteral("http://127.0.0.1:%1").arg(rude.serverPort()));
    const APIResult<Account> result =
        runTask(APIClient(address, std::nullopt, transport).me(), 20s);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), APIError::Kind::transport);
    EXPECT_FALSE(result.error().message().empty());
}

TEST_F(WireTest, NothingListeningIsATransportFailure) {
    // A port bound but not listening refuses connections, and no other test can take it meanwhile.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(probe, 0);
    // Binding to port 0 lets the kernel choose a free loopback port; getsockname then reads back
    // which one it chose.
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof bound;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    // Closes the socket at the end of the test, including when a later ASSERT returns early, so
    // the port stays taken until then.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{probe};
    // sin_port is in network byte order; ntohs turns it into the port number the address needs.
    const QUrl address(QStringLiteral("http://127.0.0.1:%1").arg(ntohs(bound.sin_port)));
    const APIResult<Account> result =
        runTask(APIClient(address, std::nullopt, transport).me(), 20s);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), APIError::Kind::transport);
}

TEST_F(WireTest, ManyCallsAtOnceShareTheTransport) {
    server->answer([](const httplib::Request& request, httplib::Response& response) {
        // Each reply names its request, so a mix-up would show.
        answerJSON(response, 200,
                   R"({"id":")" + request.path.substr(request.path.rfind('/') + 1) +
                       R"(","timezone":"UTC","today":"2026-03-05"})");
    });
    // Every task gets a copy of this one client, so all twelve requests go through the same
    // NetworkTransport.
    const APIClient shared = client();
    std::vector<QCoro::Task<APIResult<Account>>> calls;
    // All twelve tasks are created before any of them is awaited.
    for (int i = 0; i < 12; ++i)
        calls.push_back([](APIClient c, int n) -> QCoro::Task<APIResult<Account>> {
            APIResult<std::string> bytes =
                co_await c.request("GET", "/v1/item/" + std::to_string(n));
            // A transport or HTTP failure is passed on unchanged; only a failure to decode is
            // turned into an invalid-response error.
            if (!bytes)
                co_return std::unexpected(bytes.error());
            Decoded<Account> account = decodeJSON<Account>(*bytes);
            if (!account)
                co_return std::unexpected(APIError::invalidResponse(account.error().message));
            co_return *account;
        }(shared, i));
    for (int i = 0; i < 12; ++i) {
        const APIResult<Account> account = runTask(std::move(calls[i]));
        ASSERT_TRUE(account) << account.error().message();
        EXPECT_EQ(account->id, std::to_string(i));
    }
    // Exactly twelve requests reached the server: none was lost and none was repeated.
    EXPECT_EQ(server->seen().size(), 12u);
}

TEST(WireIPv6Test, LiteralAddressWithPort) {
    LoopbackServer server("::1");
    // Binding fails on a machine without IPv6 loopback; the port then stays at -1 or 0, and the
    // test is skipped instead of failed.
    if (server.port() <= 0)
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    server.answer([](const httplib::Request&, httplib::Response& response) {
        answerJSON(response, 200, accountJSON);
    });
    // An IPv6 literal must be bracketed in the URL so that its colons are not read as the start of
    // the port.
    const QUrl address(QStringLiteral("http://[::1]:%1/api").arg(server.port()));
    const APIResult<Account> account =
        runTask(APIClient(address, std::string("t"), std::make_shared<NetworkTransport>()).me());
    ASSERT_TRUE(account) << account.error().message();
    const std::vector<Seen> seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "/api/v1/me");
    // The Host header keeps the brackets and the port, for example "[::1]:54321".
    EXPECT_EQ(seen[0].header("Host"), "[::1]:" + std::to_string(server.port()));
}

} // namespace
} // namespace quilm
