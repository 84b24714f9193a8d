// The request core and every endpoint, through the scripted transport: what each call asks for,
// how replies and failures come back, and how reply bodies are read.

#include "API/APIClient.h"
#include "APIPrinters.h"
#include "RunTask.h"
#include "ScriptedTransport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quilm {
namespace {

using test::runTask;
using test::ScriptedTransport;
using Fault = ScriptedTransport::Fault;

// An account reply in the unwrapped form that me() accepts. EndpointTest serves it for every path
// ending in /v1/me. AccountReplyIsReadUnwrapped checks that the same bytes nested under "user"
// become an invalid response.
constexpr char accountJSON[] =
    R"({"id":"u1","email":"ann@example.com","timezone":"Europe/Berlin","today":"2026-03-05",)"
    R"("emailVerified":true})";
// One complete task reply. SyncReplyNeedsAllSixKeys and TaskListReplies splice it into list
// bodies. TaskListReplies also edits a copy of it by replacing the exact 15-character text
// "status":"open" (8 for the quoted key, 1 for the colon, 6 for the quoted value).
constexpr char taskJSON[] =
    R"({"id":"t1","title":"Buy milk","notes":"","status":"open","when":"inbox","tags":[],)"
    R"("checklist":[],"position":1024.5,"purged":false,"createdAt":"2026-03-05T10:00:00.000Z",)"
    R"("updatedAt":"2026-03-05T10:00:00.000Z","rev":7})";

// Turns a sent body into a JSONValue so EndpointTest compares bodies by value, whatever their key
// order or spacing. A missing body and an undecodable body each become their own marker string, so
// either one fails the comparison with a readable value.
JSONValue parsed(const std::optional<std::string>& body) {
    if (!body)
        return JSONValue("<no body>");
    Decoded<JSONValue> value = decodeJSON<JSONValue>(*body);
    return value ? *value : JSONValue("<not JSON>");
}

// Each test gets a fresh scripted transport and a client that shares it. The header tests expect
// the client's token "tok-123" to show up as "Bearer tok-123".
class APIClientTest : public ::testing::Test {
protected:
    // Held by shared_ptr because the fixture's client, the per-case clients and a client that is
    // destroyed mid-call all use this one transport, and the tests read its recorded requests
    // afterwards.
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    APIClient client{QUrl("http://quilm.test"), std::string("tok-123"), transport};

    // The most recent request the transport recorded. Call it only after at least one request has
    // gone out, because back() on an empty list is undefined.
    const HTTPRequest& sent() const { return transport->requests().back(); }
};

// --- The request ---------------------------------------------------------------------------

struct RequestCase {
    // Becomes the gtest parameter name through the lambda at the end of INSTANTIATE_TEST_SUITE_P,
    // so it must be a valid identifier.
    const char* name;
    const char* base;
    const char* path;
    APIClient::Query query;
    // Compared byte for byte with toEncoded(), so every escape is written exactly as the client
    // must produce it, including upper-case hex.
    const char* url; // fully encoded
};

class RequestURLTest : public APIClientTest, public ::testing::WithParamInterface<RequestCase> {};

// Each case builds its own client without a token from c.base, so base-path handling is checked
// apart from the fixture's client. It shares the transport, so sent() sees its request.
TEST_P(RequestURLTest, BuildsTheAddress) {
    const RequestCase& c = GetParam();
    // ScriptedTransport answers steps in push order, so exactly one reply is queued before each
    // call.
    transport->push(ScriptedTransport::reply(200));
    APIClient other(QUrl(c.base), std::nullopt, transport);
    ASSERT_TRUE(runTask(other.request("GET", c.path, c.query)));
    EXPECT_EQ(sent().url.toEncoded().toStdString(), c.url);
}

// A base with or without a trailing slash gives a single slash before /v1. A trailing slash on the
// path is kept. Space, ?, # and % in the path are percent-encoded, / stays a separator, and é goes
// out as its UTF-8 bytes %C3%A9. Query pairs come out sorted by name, so view=today and since=1
// become since=1&view=today. A + or & or = inside a value is escaped so that it cannot split the
// pair.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestURLTest,
    ::testing::Values(
        RequestCase{"NoBasePath", "http://quilm.test", "/v1/me", {}, "http://quilm.test/v1/me"},
        RequestCase{
            "BasePath", "http://quilm.test/api", "/v1/me", {}, "http://quilm.test/api/v1/me"},
        RequestCase{"BasePathWithSlash",
                    "http://quilm.test/api/",
                    "/v1/me",
                    {},
                    "http://quilm.test/api/v1/me"},
        RequestCase{"PortAndIPv6", "http://[::1]:8080", "/v1/me", {}, "http://[::1]:8080/v1/me"},
        RequestCase{"TrailingSlashKept",
                    "http://quilm.test",
                    "/v1/tokens/",
                    {},
                    "http://quilm.test/v1/tokens/"},
        RequestCase{"PathCharactersEncoded",
                    "http://quilm.test",
                    "/v1/tokens/a b?c#d%e/é",
                    {},
                    "http://quilm.test/v1/tokens/a%20b%3Fc%23d%25e/%C3%A9"},
        RequestCase{"SinceOnly",
                    "http://quilm.test",
                    "/v1/sync",
                    {{"since", "42"}},
                    "http://quilm.test/v1/sync?since=42"},
        RequestCase{"QuerySortedByName",
                    "http://quilm.test",
                    "/v1/tasks",
                    {{"view", "today"}, {"since", "1"}},
                    "http://quilm.test/v1/tasks?since=1&view=today"},
        RequestCase{"QueryCharactersEncoded",
                    "http://quilm.test",
                    "/v1/tasks",
                    {{"q", "a+b&c=d é#"}},
                    "http://quilm.test/v1/tasks?q=a%2Bb%26c%3Dd%20%C3%A9%23"}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty query must leave no "?" at all. Both the parsed check and the raw encoded bytes are
// asserted, so a bare trailing "?" would be caught.
TEST_F(APIClientTest, EmptyQueryAddsNoQuestionMark) {
    transport->push(ScriptedTransport::reply(200));
    ASSERT_TRUE(runTask(client.request("GET", "/v1/sync")));
    EXPECT_FALSE(sent().url.hasQuery());
    EXPECT_FALSE(sent().url.toEncoded().contains('?'));
}

// A GET without a body adds only the bearer header: no Content-Type and no Accept. It also carries
// a 60-second timeout.
TEST_F(APIClientTest, GetWithoutBodySendsNoContentTypeAndTheToken) {
    transport->push(ScriptedTransport::reply(200));
    ASSERT_TRUE(runTask(client.request("GET", "/v1/sync", {{"since", "42"}})));
    EXPECT_EQ(sent().method, "GET");
    EXPECT_EQ(sent().header("Authorization"), QByteArray("Bearer tok-123"));
    EXPECT_EQ(sent().header("Content-Type"), std::nullopt);
    EXPECT_EQ(sent().header("Accept"), std::nullopt);
    EXPECT_EQ(sent().body, std::nullopt);
    EXPECT_EQ(sent().timeout, std::chrono::seconds(60));
}

// Pins three token states. No token sends no Authorization header. An empty token still sends
// "Bearer " with its trailing space. Any other text is appended as it is.
TEST_F(APIClientTest, AuthorizationFollowsTheToken) {
    struct Case {
        std::optional<std::string> token;
        std::optional<QByteArray> header;
    };
    for (const Case& c : {Case{std::nullopt, std::nullopt}, Case{"", QByteArray("Bearer ")},
                          Case{"abc", QByteArray("Bearer abc")}}) {
        transport->push(ScriptedTransport::reply(204));
        // A new client for each case with the fixture's base URL and transport. logout serves as
        // an authorised call whose reply body is not read, and the 204 pushed just before lets it
        // succeed.
        ASSERT_TRUE(runTask(APIClient(client.baseURL(), c.token, transport).logout()));
        EXPECT_EQ(sent().header("Authorization"), c.header) << c.token.value_or("<none>");
    }
}

// The body is built title first but must encode as tags then title, which pins compact output with
// object keys in sorted order.
TEST_F(APIClientTest, BodyGoesAsCompactJSONWithItsContentType) {
    transport->push(ScriptedTransport::reply(200));
    const JSONValue body(JSONValue::Object{{"title", "Milk"}, {"tags", JSONValue::Array{"a"}}});
    ASSERT_TRUE(runTask(client.request("POST", "/v1/tasks", {}, body)));
    EXPECT_EQ(sent().header("Content-Type"), QByteArray("application/json"));
    ASSERT_TRUE(sent().body);
    EXPECT_EQ(*sent().body, R"({"tags":["a"],"title":"Milk"})");
}

// JSON cannot encode infinity, so the body is dropped. The request still goes out with its
// Content-Type header and no body, and the call succeeds on the 200 reply.
TEST_F(APIClientTest, BodyThatCannotBeEncodedIsLeftOutButKeepsTheContentType) {
    transport->push(ScriptedTransport::reply(200));
    const JSONValue body(JSONValue::Object{{"position", std::numeric_limits<double>::infinity()}});
    ASSERT_TRUE(runTask(client.request("PATCH", "/v1/tasks/t1", {}, body)));
    EXPECT_EQ(sent().header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(sent().body, std::nullopt);
}

// --- The reply -----------------------------------------------------------------------------

struct ReplyCase {
    const char* name;
    // The step the transport plays for the one request.
    ScriptedTransport::Step step;
    // What request() must give: the reply bytes on success, or the exact APIError.
    std::expected<std::string, APIError> result;
};

class ReplyCheckTest : public APIClientTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyCheckTest, TurnsTheReplyIntoBytesOrAnError) {
    transport->push(GetParam().step);
    // The whole expected, value or error, is compared, so the error kind, code and message must
    // all match.
    EXPECT_EQ(runTask(client.request("GET", "/v1/me")), GetParam().result);
}

// A step flagged as too large, which the transport reports in place of a body. The client must
// turn it into an invalidResponse with a fixed text.
ScriptedTransport::Step tooLarge() {
    ScriptedTransport::Step step;
    step.tooLarge = true;
    return step;
}

// The error the client builds when an error reply carries no usable code and message. Its code is
// "http_error" and its message names the status, so 404 gives "The server answered with HTTP
// 404.".
std::unexpected<APIError> httpFallback(int status) {
    return std::unexpected(APIError::http(
        status, "http_error", "The server answered with HTTP " + std::to_string(status) + "."));
}

// Any status from 200 to 299 is success and returns the body exactly as received; 299 passes and
// 300 does not. A redirect is not followed and counts as an error. An error body is used only when
// "error" is an object whose "code" and "message" are both text; extra keys and key order do not
// matter. Anything else falls back to httpFallback: an HTML page, a missing message, a numeric
// code, a string error, a bare array or an empty body. Transport failures keep the transport's own
// text, and a dropped connection gets a fixed text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyCheckTest,
    ::testing::Values(
        ReplyCase{"Ok", ScriptedTransport::reply(200, "{}"), std::string("{}")},
        ReplyCase{"OkEmpty", ScriptedTransport::reply(200), std::string()},
        ReplyCase{"NoContent", ScriptedTransport::reply(204), std::string()},
        ReplyCase{"Status299", ScriptedTransport::reply(299, "x"), std::string("x")},
        ReplyCase{"Status300", ScriptedTransport::reply(300, "x"), httpFallback(300)},
        ReplyCase{"Redirect", ScriptedTransport::reply(302, {}, {{"Location", "http://x/"}}),
                  httpFallback(302)},
        ReplyCase{"ErrorBody",
                  ScriptedTransport::json(
                      404, R"({"error":{"code":"not_found","message":"No such task.","x":1}})"),
                  std::unexpected(APIError::http(404, "not_found", "No such task."))},
        ReplyCase{"ErrorBodyWithOtherKeys",
                  ScriptedTransport::json(
                      409, R"({"trace":"abc","error":{"message":"Taken.","code":"email_taken"}})"),
                  std::unexpected(APIError::http(409, "email_taken", "Taken."))},
        ReplyCase{"HTMLPage", ScriptedTransport::reply(404, "<html><body>Not Found</body></html>"),
                  httpFallback(404)},
        ReplyCase{"ErrorWithoutMessage",
                  ScriptedTransport::json(404, R"({"error":{"code":"not_found"}})"),
                  httpFallback(404)},
        ReplyCase{"ErrorCodeNotText",
                  ScriptedTransport::json(400, R"({"error":{"code":7,"message":"m"}})"),
                  httpFallback(400)},
        ReplyCase{"ErrorNotAnObject", ScriptedTransport::json(500, R"({"error":"boom"})"),
                  httpFallback(500)},
        ReplyCase{"ErrorBareArray", ScriptedTransport::json(500, "[]"), httpFallback(500)},
        ReplyCase{"ErrorEmpty", ScriptedTransport::reply(503), httpFallback(503)},
        ReplyCase{"Unauthorized",
                  ScriptedTransport::json(
                      401, R"({"error":{"code":"unauthorized","message":"Sign in again."}})"),
                  std::unexpected(APIError::http(401, "unauthorized", "Sign in again."))},
        ReplyCase{"TransportTextKept",
                  ScriptedTransport::fault(Fault::transportError, "Connection refused"),
                  std::unexpected(APIError::transport("Connection refused"))},
        ReplyCase{"Dropped", ScriptedTransport::fault(Fault::drop),
                  std::unexpected(APIError::transport("The network connection was lost."))},
        ReplyCase{"TooLarge", tooLarge(),
                  std::unexpected(
                      APIError::invalidResponse("The server's reply is larger than 1 GiB."))}),
    [](const auto& info) { return std::string(info.param.name); });

// A hanging step holds the call open until releaseHung(). The call must then fail with the timeout
// text, and the request count staying at one shows the client sends no second attempt.
TEST_F(APIClientTest, HungRequestFailsWhenReleasedAndTheClientDoesNotRetry) {
    transport->push(ScriptedTransport::fault(Fault::hang));
    // hungCount() is expected to be 1 before runTask runs, so the test relies on me() handing its
    // request to the transport as soon as it is called rather than when it is awaited.
    auto task = client.me();
    EXPECT_EQ(transport->hungCount(), 1u);
    transport->releaseHung();
    const APIResult<Account> result = runTask(std::move(task));
    EXPECT_EQ(result, std::unexpected(APIError::transport("The request timed out.")));
    EXPECT_EQ(transport->requests().size(), 1u);
}

// The sampled statuses pin the rule. The 4xx statuses listed are rejections, while 401, 408, 429,
// the 3xx statuses and the 5xx statuses are not. Only 401 is unauthorized. Transport errors and
// invalid-response errors are neither, and message() returns their text as given.
TEST(APIErrorTest, RejectionAndUnauthorized) {
    for (int status : {400, 402, 403, 404, 409, 422, 428, 430, 499}) {
        EXPECT_TRUE(APIError::http(status, "c", "m").isRejection()) << status;
        EXPECT_FALSE(APIError::http(status, "c", "m").isUnauthorized()) << status;
    }
    for (int status : {300, 399, 401, 408, 429, 500, 503})
        EXPECT_FALSE(APIError::http(status, "c", "m").isRejection()) << status;
    EXPECT_TRUE(APIError::http(401, "c", "m").isUnauthorized());
    for (const APIError& other : {APIError::transport("t"), APIError::invalidResponse("t")}) {
        EXPECT_FALSE(other.isRejection());
        EXPECT_FALSE(other.isUnauthorized());
        EXPECT_EQ(other.message(), "t");
    }
    EXPECT_EQ(APIError::http(404, "c", "Gone.").message(), "Gone.");
    // Equality looks past the message: the same text with a different kind is unequal, and so are
    // the same status and message with a different code.
    EXPECT_NE(APIError::transport("t"), APIError::invalidResponse("t"));
    EXPECT_NE(APIError::http(404, "c", "m"), APIError::http(404, "d", "m"));
}

// --- The endpoints -------------------------------------------------------------------------

struct EndpointCase {
    const char* name;
    // Takes both the client and the transport because the sign-in style calls are static and are
    // given the base and transport directly, while the others run on the client.
    std::function<QCoro::Task<bool>(const APIClient&, std::shared_ptr<HTTPTransport>)> call;
    const char* method;
    const char* url;
    // Compared through parsed(), so only the JSON value matters, not its spelling.
    std::optional<JSONValue> body; // parsed
    // Whether an Authorization header must be present. The static sign-in calls send none.
    bool authorized;
};

// Reduces any APIResult to whether it holds a value, so cases with different result types fit one
// std::function signature.
template <class T> QCoro::Task<bool> succeeded(QCoro::Task<APIResult<T>> task) {
    const APIResult<T> result = co_await task;
    co_return result.has_value();
}

// Carries a path, so every endpoint case also checks that the base path is kept before /v1.
const QUrl base("http://quilm.test/base");

class EndpointTest : public APIClientTest, public ::testing::WithParamInterface<EndpointCase> {
protected:
    // Replaces the fixture's client with one on `base`, which needs APIClient to be assignable.
    void SetUp() override { client = APIClient(base, std::string("tok-123"), transport); }
};

TEST_P(EndpointTest, SendsItsMethodPathAndBody) {
    const EndpointCase& c = GetParam();
    // Answers by path suffix with a body that each endpoint's reader accepts. Every other path,
    // such as logout, token revocation and perform, gets a sign-in shaped reply, which the calls
    // that ignore bodies also accept. url.path() is decoded, so "/base/v1/tokens/k 1/x" does not
    // match /v1/tokens.
    transport->setHandler([](const HTTPRequest& request) {
        const QString path = request.url.path();
        if (path.endsWith("/v1/me"))
            return ScriptedTransport::json(200, accountJSON);
        if (path.endsWith("/v1/tokens"))
            return ScriptedTransport::json(200, R"({"tokens":[]})");
        if (path.endsWith("/v1/sync"))
            return ScriptedTransport::json(
                200, R"({"rev":1,"full":true,"tasks":[],"projects":[],"areas":[],"headings":[]})");
        if (path.endsWith("/v1/tasks"))
            return ScriptedTransport::json(200, R"({"tasks":[]})");
        return ScriptedTransport::json(200, R"({"user":{"id":"u1"},"token":{"token":"new"}})");
    });
    EXPECT_TRUE(runTask(c.call(client, transport)));
    // Exactly one request per call, so no endpoint sends a preliminary or follow-up request.
    ASSERT_EQ(transport->requests().size(), 1u);
    EXPECT_EQ(sent().method, c.method);
    EXPECT_EQ(sent().url.toEncoded().toStdString(), c.url);
    if (c.body) {
        EXPECT_EQ(parsed(sent().body), *c.body);
        EXPECT_EQ(sent().header("Content-Type"), QByteArray("application/json"));
    } else {
        EXPECT_EQ(sent().body, std::nullopt);
        EXPECT_EQ(sent().header("Content-Type"), std::nullopt);
    }
    // Only the presence of the header is checked here; its value is pinned by the header tests
    // above.
    EXPECT_EQ(sent().header("Authorization").has_value(), c.authorized);
}

using Obj = JSONValue::Object;

// sync(0) and sync(-3) both omit since, and 1 or more adds it. revokeToken escapes the space in
// its id but leaves the slash as a path separator, so "k 1/x" becomes k%201/x. tasks without a
// view sends no view parameter. perform sends the write's method, path and body as stored.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndpointTest,
    ::testing::Values(
        EndpointCase{"Enter",
                     [](const APIClient&, auto t) {
                         // The fields go in the order email, password, create flag, timezone and
                         // device, as the expected body shows.
                         return succeeded(APIClient::enter(
                             {"ann@example.com", "pw", false, "Europe/Berlin", "Mac"}, base, t));
                     },
                     "POST", "http://quilm.test/base/v1/enter",
                     JSONValue(Obj{{"email", "ann@example.com"},
                                   {"password", "pw"},
                                   {"create", false},
                                   {"timezone", "Europe/Berlin"},
                                   {"device", "Mac"}}),
                     false},
        EndpointCase{"SignUp",
                     [](const APIClient&, auto t) {
                         return succeeded(
                             APIClient::signUp(base, "a@b.c", "pw", "UTC", "Mac", t));
                     },
                     "POST", "http://quilm.test/base/v1/signup",
                     JSONValue(Obj{{"email", "a@b.c"},
                                   {"password", "pw"},
                                   {"timezone", "UTC"},
                                   {"device", "Mac"}}),
                     false},
        EndpointCase{"LogIn",
                     [](const APIClient&, auto t) {
                         return succeeded(APIClient::logIn(base, "a@b.c", "pw", "Mac", t));
                     },
                     "POST", "http://quilm.test/base/v1/login",
                     JSONValue(Obj{{"email", "a@b.c"}, {"password", "pw"}, {"device", "Mac"}}),
                     false},
        EndpointCase{"ForgotPassword",
                     [](const APIClient&, auto t) {
                         return succeeded(APIClient::forgotPassword(base, "a@b.c", t));
                     },
                     "POST", "http://quilm.test/base/v1/password/forgot",
                     JSONValue(Obj{{"email", "a@b.c"}}), false},
        EndpointCase{"ResetPassword",
                     [](const APIClient&, auto t) {
                         return succeeded(APIClient::resetPassword(base, "123456", "new", t));
                     },
                     "POST", "http://quilm.test/base/v1/password/reset",
                     JSONValue(Obj{{"token", "123456"}, {"password", "new"}}), false},
        EndpointCase{"Tokens", [](const APIClient& c, auto) { return succeeded(c.tokens()); },
                     "GET", "http://quilm.test/base/v1/tokens", std::nullopt, true},
        EndpointCase{"RevokeToken",
                     [](const APIClient& c, auto) { return succeeded(c.revokeToken("k 1/x")); },
                     "DELETE", "http://quilm.test/base/v1/tokens/k%201/x", std::nullopt, true},
        EndpointCase{"Logout", [](const APIClient& c, auto) { return succeeded(c.logout()); },
                     "POST", "http://quilm.test/base/v1/logout", std::nullopt, true},
        EndpointCase{"DeleteAccount",
                     [](const APIClient& c, auto) { return succeeded(c.deleteAccount()); },
                     "DELETE", "http://quilm.test/base/v1/me", std::nullopt, true},
        EndpointCase{"Me", [](const APIClient& c, auto) { return succeeded(c.me()); }, "GET",
                     "http://quilm.test/base/v1/me", std::nullopt, true},
        EndpointCase{"UpdateMe",
                     [](const APIClient& c, auto) { return succeeded(c.updateMe("Asia/Tokyo")); },
                     "PATCH", "http://quilm.test/base/v1/me",
                     JSONValue(Obj{{"timezone", "Asia/Tokyo"}}), true},
        EndpointCase{"SyncFull", [](const APIClient& c, auto) { return succeeded(c.sync(0)); },
                     "GET", "http://quilm.test/base/v1/sync", std::nullopt, true},
        EndpointCase{"SyncNegative",
                     [](const APIClient& c, auto) { return succeeded(c.sync(-3)); }, "GET",
                     "http://quilm.test/base/v1/sync", std::nullopt, true},
        EndpointCase{"SyncSinceOne", [](const APIClient& c, auto) { return succeeded(c.sync(1)); },
                     "GET", "http://quilm.test/base/v1/sync?since=1", std::nullopt, true},
        EndpointCase{"SyncSince42",
                     [](const APIClient& c, auto) { return succeeded(c.sync(42)); }, "GET",
                     "http://quilm.test/base/v1/sync?since=42", std::nullopt, true},
        EndpointCase{"TasksAll",
                     [](const APIClient& c, auto) { return succeeded(c.tasks(std::nullopt)); },
                     "GET", "http://quilm.test/base/v1/tasks", std::nullopt, true},
        EndpointCase{"TasksSomeday",
                     [](const APIClient& c, auto) {
                         return succeeded(c.tasks(ListKind::someday));
                     },
                     "GET", "http://quilm.test/base/v1/tasks?view=someday", std::nullopt, true},
        EndpointCase{"PerformDelete",
                     [](const APIClient& c, auto) {
                         // A pending write holds an id, method, path, optional body and the entity
                         // it touches. Only the method, path and body reach the request.
                         return succeeded(c.perform(PendingWrite{
                             "w1", "DELETE", "/v1/tasks/t1", std::nullopt, {EntityKind::task, "t1"}}));
                     },
                     "DELETE", "http://quilm.test/base/v1/tasks/t1", std::nullopt, true},
        EndpointCase{"PerformPatch",
                     [](const APIClient& c, auto) {
                         return succeeded(c.perform(PendingWrite{"w1", "PATCH", "/v1/tasks/t1",
                                                                 JSONValue(Obj{{"title", "x"}}),
                                                                 {EntityKind::task, "t1"}}));
                     },
                     "PATCH", "http://quilm.test/base/v1/tasks/t1",
                     JSONValue(Obj{{"title", "x"}}), true}),
    [](const auto& info) { return std::string(info.param.name); });

// Checked on the raw text: "create":false must appear as a literal boolean, so a false flag is
// sent rather than dropped or quoted.
TEST_F(APIClientTest, EnterSendsCreateAsABoolean) {
    transport->push(ScriptedTransport::json(200, R"({"user":{"id":"u1"},"token":{"token":"n"}})"));
    ASSERT_TRUE(runTask(APIClient::enter({"a@b.c", "pw", false, "UTC", "Mac"}, base, transport)));
    ASSERT_TRUE(sent().body);
    EXPECT_THAT(*sent().body, ::testing::HasSubstr(R"("create":false)"));
}

// --- Reading replies -----------------------------------------------------------------------

TEST_F(APIClientTest, SignInReplies) {
    // A sign-in reply needs a text user.id and a text token.token. user.email is optional, null
    // counts as absent, and extra keys are ignored.
    struct Case {
        const char* body;
        std::optional<SignedIn> result; // nothing: invalidResponse
    };
    // Every body without a usable result must be invalidResponse, including a truncated or empty
    // one, never a transport or HTTP error.
    const Case cases[] = {
        {R"({"user":{"id":"u1","email":"a@b.c"},"token":{"token":"t"}})",
         SignedIn{"u1", "a@b.c", "t"}},
        {R"({"user":{"id":"u1"},"token":{"token":"t"}})", SignedIn{"u1", std::nullopt, "t"}},
        {R"({"user":{"id":"u1","email":null,"x":1},"token":{"token":"t","id":"k"},"y":[]})",
         SignedIn{"u1", std::nullopt, "t"}},
        {R"({"token":{"token":"t"}})", std::nullopt},
        {R"({"user":{"id":"u1"}})", std::nullopt},
        {R"({"user":{},"token":{"token":"t"}})", std::nullopt},
        {R"({"user":{"id":"u1"},"token":{}})", std::nullopt},
        {R"({"user":{"id":17},"token":{"token":"t"}})", std::nullopt},
        {R"({"user":{"id":"u1"},"token":"t"})", std::nullopt},
        {R"([])", std::nullopt},
        {R"({"user":{"id":"u1"},"token":{"token":"t"})", std::nullopt}, // truncated
        {"", std::nullopt},
    };
    // The same transport is reused; one pushed reply per enter call keeps each reply with its
    // case.
    for (const Case& c : cases) {
        transport->push(ScriptedTransport::json(200, c.body));
        const APIResult<SignedIn> result =
            runTask(APIClient::enter({"a@b.c", "pw", true, "UTC", "Mac"}, base, transport));
        if (c.result) {
            EXPECT_EQ(result, *c.result) << c.body;
        } else {
            ASSERT_FALSE(result) << c.body;
            EXPECT_EQ(result.error().kind(), APIError::Kind::invalidResponse) << c.body;
        }
    }
}

TEST_F(APIClientTest, TokenListReplies) {
    transport->push(ScriptedTransport::json(200, R"({"tokens":[]})"));
    EXPECT_EQ(runTask(client.tokens()), std::vector<DeviceToken>{});

    // "current" defaults to false when it is absent or null, and lastUsedAt defaults to nothing
    // when absent.
    transport->push(ScriptedTransport::json(
        200, R"({"tokens":[)"
             R"({"id":"k1","name":"Mac","kind":"session","createdAt":"c1","current":true},)"
             R"({"id":"k2","name":"cli","kind":"api","createdAt":"c2","lastUsedAt":"l2"},)"
             R"({"id":"k3","name":"old","kind":"session","createdAt":"c3","current":null,"z":0})"
             R"(]})"));
    const APIResult<std::vector<DeviceToken>> listed = runTask(client.tokens());
    ASSERT_TRUE(listed) << listed.error().message();
    EXPECT_EQ(*listed, (std::vector<DeviceToken>{
                           {"k1", "Mac", DeviceToken::Kind::session, "c1", std::nullopt, true},
                           {"k2", "cli", DeviceToken::Kind::api, "c2", "l2", false},
                           {"k3", "old", DeviceToken::Kind::session, "c3", std::nullopt, false}}));

    // These are invalid: a kind other than session or api, a missing name, a missing createdAt, a
    // list not under "tokens", and a bare array.
    for (const char* bad : {
             R"({"tokens":[{"id":"k","name":"n","kind":"robot","createdAt":"c"}]})",
             R"({"tokens":[{"id":"k","kind":"api","createdAt":"c"}]})",
             R"({"tokens":[{"id":"k","name":"n","kind":"api"}]})",
             R"({"list":[]})",
             R"([])",
         }) {
        transport->push(ScriptedTransport::json(200, bad));
        const APIResult<std::vector<DeviceToken>> result = runTask(client.tokens());
        ASSERT_FALSE(result) << bad;
        EXPECT_EQ(result.error().kind(), APIError::Kind::invalidResponse) << bad;
    }
}

// me() reads the account object at the top level of the reply. The same fields wrapped in "user",
// as sign-in replies nest them, are rejected.
TEST_F(APIClientTest, AccountReplyIsReadUnwrapped) {
    transport->push(ScriptedTransport::json(200, accountJSON));
    const APIResult<Account> account = runTask(client.me());
    ASSERT_TRUE(account) << account.error().message();
    EXPECT_EQ(account->id, "u1");
    EXPECT_EQ(account->email, "ann@example.com");
    EXPECT_TRUE(account->emailVerified);

    transport->push(ScriptedTransport::json(200, std::string(R"({"user":)") + accountJSON + "}"));
    const APIResult<Account> wrapped = runTask(client.me());
    ASSERT_FALSE(wrapped);
    EXPECT_EQ(wrapped.error().kind(), APIError::Kind::invalidResponse);
}

// Unknown keys such as "extra" are ignored, but the reply must hold all six keys listed below.
TEST_F(APIClientTest, SyncReplyNeedsAllSixKeys) {
    const std::string full = std::string(R"({"rev":9,"full":false,"tasks":[)") + taskJSON +
                             R"(],"projects":[],"areas":[],"headings":[],"extra":{"a":1}})";
    transport->push(ScriptedTransport::json(200, full));
    const APIResult<SyncResponse> pulled = runTask(client.sync(3));
    ASSERT_TRUE(pulled) << pulled.error().message();
    EXPECT_EQ(pulled->rev, 9);
    ASSERT_EQ(pulled->tasks.size(), 1u);
    EXPECT_EQ(pulled->tasks[0].id, "t1");

    // Each round decodes the full reply afresh, erases one required key and re-encodes it, so
    // exactly one key is missing at a time.
    for (const char* key : {"rev", "full", "tasks", "projects", "areas", "headings"}) {
        Decoded<JSONValue> document = decodeJSON<JSONValue>(full);
        ASSERT_TRUE(document);
        document->asObject().erase(key);
        transport->push(ScriptedTransport::json(200, *encodeJSON(*document)));
        const APIResult<SyncResponse> result = runTask(client.sync(3));
        ASSERT_FALSE(result) << key;
        EXPECT_EQ(result.error().kind(), APIError::Kind::invalidResponse) << key;
    }
}

TEST_F(APIClientTest, TaskListReplies) {
    transport->push(ScriptedTransport::json(200, R"({"tasks":[]})"));
    EXPECT_EQ(runTask(client.tasks(std::nullopt)), std::vector<QuilmTask>{});

    transport->push(ScriptedTransport::json(200, std::string(R"({"tasks":[)") + taskJSON + "]}"));
    const APIResult<std::vector<QuilmTask>> one = runTask(client.tasks(ListKind::inbox));
    ASSERT_TRUE(one) << one.error().message();
    EXPECT_EQ(one->size(), 1u);

    std::string malformed = taskJSON;
    // The copy with status "done" is expected not to decode. One such task in the list fails the
    // whole reply rather than being skipped.
    malformed.replace(malformed.find(R"("status":"open")"), 15, R"("status":"done")");
    for (const std::string& bad :
         {std::string(R"({"items":[]})"), std::string("[") + taskJSON + "]",
          std::string(R"({"tasks":[)") + taskJSON + "," + malformed + "]}"}) {
        transport->push(ScriptedTransport::json(200, bad));
        const APIResult<std::vector<QuilmTask>> result = runTask(client.tasks(std::nullopt));
        ASSERT_FALSE(result) << bad;
        EXPECT_EQ(result.error().kind(), APIError::Kind::invalidResponse) << bad;
    }
}

// A wrong type in an otherwise successful reply must name the offending key in the message, here
// "id".
TEST_F(APIClientTest, AWrongTypeInASuccessReplyIsAnInvalidResponseNamingTheKey) {
    transport->push(
        ScriptedTransport::json(200, R"({"id":17,"timezone":"UTC","today":"2026-03-05"})"));
    const APIResult<Account> result = runTask(client.me());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), APIError::Kind::invalidResponse);
    EXPECT_THAT(result.error().message(), ::testing::HasSubstr("id"));
}

// perform returns the reply bytes without decoding them: empty for 204 and non-JSON text as
// received. A 422 with an error body is a rejection that the caller can tell apart.
TEST_F(APIClientTest, PerformGivesTheBytesUndecoded) {
    transport->push(ScriptedTransport::reply(204));
    const PendingWrite write{
        "w1", "DELETE", "/v1/tasks/t1", std::nullopt, {EntityKind::task, "t1"}};
    EXPECT_EQ(runTask(client.perform(write)), std::string());

    transport->push(ScriptedTransport::reply(200, "not json at all"));
    EXPECT_EQ(runTask(client.perform(write)), std::string("not json at all"));

    transport->push(ScriptedTransport::json(
        422, R"({"error":{"code":"invalid_input","message":"Title is too long."}})"));
    const APIResult<std::string> refused = runTask(client.perform(write));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().isRejection());
}

// Calls with no result value succeed on any 2xx whatever the body holds, here HTML on 200 and a
// lone "{" on 202.
TEST_F(APIClientTest, CallsWithoutAResultIgnoreTheReplyBody) {
    transport->push(ScriptedTransport::reply(200, "<html>ok</html>"));
    EXPECT_TRUE(runTask(client.logout()));
    transport->push(ScriptedTransport::reply(202, "{"));
    EXPECT_TRUE(runTask(APIClient::forgotPassword(base, "a@b.c", transport)));
}

// Four replies are queued, one per enter call: a token as a string where an object belongs, a
// token inside an array, a 401 whose error string holds the password, and a 200 body of raw
// secrets. No error message or code may echo either secret.
TEST_F(APIClientTest, SecretsStayOutOfErrorTexts) {
    const std::string token = "tok-SECRET-7781";
    const std::string password = "pw-SECRET-4410";
    // A sign-in reply that holds the new token where an object belongs.
    transport->push(
        ScriptedTransport::json(200, R"({"user":{"id":"u1"},"token":")" + token + R"("})"));
    transport->push(ScriptedTransport::json(200, R"({"user":{"id":"u1"},"token":{"token":[")" +
                                                     token + R"("]}})"));
    transport->push(ScriptedTransport::reply(401, "{\"error\":\"" + password + "\"}"));
    transport->push(ScriptedTransport::reply(200, password + token));
    for (int i = 0; i < 4; ++i) {
        const APIResult<SignedIn> result =
            runTask(APIClient::enter({"a@b.c", password, false, "UTC", "Mac"}, base, transport));
        ASSERT_FALSE(result);
        EXPECT_THAT(result.error().message(), ::testing::Not(::testing::HasSubstr(token)));
        EXPECT_THAT(result.error().message(), ::testing::Not(::testing::HasSubstr(password)));
        EXPECT_THAT(result.error().code(), ::testing::Not(::testing::HasSubstr(password)));
    }
}

// A CR LF in the token or in the method must fail as a transport error before anything reaches the
// transport, so requests() stays empty. The message must not repeat the token.
TEST_F(APIClientTest, LineBreaksNeverReachAHeaderOrTheRequestLine) {
    const std::string token = "tok-SECRET\r\nX-Injected: yes";
    const APIResult<Account> byToken = runTask(APIClient(client.baseURL(), token, transport).me());
    ASSERT_FALSE(byToken);
    EXPECT_EQ(byToken.error().kind(), APIError::Kind::transport);
    EXPECT_THAT(byToken.error().message(), ::testing::Not(::testing::HasSubstr("SECRET")));

    const PendingWrite write{"w",
                             "PATCH /v1/me HTTP/1.1\r\nX-Injected: yes\r\n\r\nPATCH",
                             "/v1/tasks/t1",
                             std::nullopt,
                             {EntityKind::task, "t1"}};
    const APIResult<std::string> byMethod = runTask(client.perform(write));
    ASSERT_FALSE(byMethod);
    EXPECT_EQ(byMethod.error().kind(), APIError::Kind::transport);

    EXPECT_TRUE(transport->requests().empty());
}

// --- Concurrency and lifetime --------------------------------------------------------------

TEST_F(APIClientTest, ConcurrentCallsEachGetTheirOwnReply) {
    // The slow reply is pushed first and goes to me(), which sends first. tokens() gets the 5 ms
    // reply and finishes before the 60 ms one, yet each call must still receive its own reply.
    ScriptedTransport::Step slow = ScriptedTransport::json(200, accountJSON);
    slow.delay = std::chrono::milliseconds(60);
    ScriptedTransport::Step fast = ScriptedTransport::json(200, R"({"tokens":[]})");
    fast.delay = std::chrono::milliseconds(5);
    transport->push(slow);
    transport->push(fast);

    auto me = client.me();
    auto tokens = client.tokens();
    EXPECT_TRUE(runTask(std::move(tokens)));
    const APIResult<Account> account = runTask(std::move(me));
    ASSERT_TRUE(account) << account.error().message();
    EXPECT_EQ(account->id, "u1");
}

TEST_F(APIClientTest, ACallOutlivesTheClientItWasStartedFrom) {
    ScriptedTransport::Step step = ScriptedTransport::json(200, accountJSON);
    step.delay = std::chrono::milliseconds(20);
    transport->push(step);
    // The client is destroyed when the lambda returns, before the task runs. The 20 ms delay makes
    // the reply arrive later still, so the call must keep its own hold on whatever it needs.
    QCoro::Task<APIResult<Account>> task = [&] {
        const APIClient temporary(QUrl("http://quilm.test"), std::string("t"), transport);
        return temporary.me();
    }();
    const APIResult<Account> account = runTask(std::move(task));
    ASSERT_TRUE(account) << account.error().message();
    EXPECT_EQ(account->timezone, "Europe/Berlin");
}

} // namespace
} // namespace quilm
