/*
 * Turns typed account and data calls into HTTP requests, and their replies back into typed
 * results. Each public call hands a copy of the client to a coroutine in APIClientCalls. That
 * coroutine checks the method and token, and makeRequest() builds the URL, headers and body. The
 * transport then sends the request, and checkReply() sorts the outcome into a 2xx body or an
 * APIError. fetch and fetchLarge decode that body with the JSONCodec specializations here, on the
 * main thread or on a worker, and fetchField takes one member out of a wrapper reply. The sign-in
 * and password calls build a client of their own with no token.
 */
#include "API/APIClient.h"

#include "Model/Wire.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <memory>

namespace quilm {

namespace {

// Sixty seconds, set on every request that makeRequest builds.
constexpr std::chrono::milliseconds requestTimeout{60'000};

// What a path may hold besides unreserved characters; anything else is percent-encoded.
constexpr char pathDelimiters[] = "/!$&'()*+,;=:@";
// Query names and values keep "&", "=" and "+" encoded so that no server splits or reads them
// as spaces.
constexpr char queryDelimiters[] = "/?:@!$'()*,;";

// Qt writes header values and the method as they are, so a line break in either would start a
// header or a request of its own.
bool fitsInAHeader(std::string_view text) {
    // Used only for the bearer token. The method goes through isMethodName instead, which refuses
    // these characters as well.
    return std::ranges::none_of(text, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// Accepts only the token characters HTTP allows in a method name: ASCII letters, digits and the
// punctuation in extra, with at least one character. "GET" and "PATCH" pass. "" fails, and so does
// "GET /x" because of the space, so no space or line break reaches the request line.
bool isMethodName(std::string_view method) {
    constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return !method.empty() && std::ranges::all_of(method, [&](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               extra.find(c) != std::string_view::npos;
    });
}

// Percent-encodes the UTF-8 text and leaves unreserved ASCII and the characters in keep as they
// are. With pathDelimiters, "tasks/a b" becomes "tasks/a%20b". With queryDelimiters, "a+b&c"
// becomes "a%2Bb%26c".
QByteArray encodeComponent(const std::string& text, const char* keep) {
    return QUrl::toPercentEncoding(QString::fromStdString(text), QByteArray(keep));
}

// {"error": {"code": "...", "message": "..."}}: other keys are ignored.
struct ErrorBody {
    std::string code;
    std::string message;
};

// The reply wrappers, read only.
struct SignInReply {
    SignedIn signedIn;
};
struct TokenList {
    std::vector<DeviceToken> tokens;
};
struct TaskList {
    std::vector<QuilmTask> tasks;
};

// The object under a required key.
JSONIn requiredObject(const JSONIn& in, std::string_view key) {
    // A missing key and an explicit null both fail, each with its own message. Any other value
    // that is not an object fails in requireObject.
    std::optional<JSONIn> child = in.member(key);
    if (!child)
        in.fail("missing \"" + std::string(key) + "\"");
    if (child->isNull())
        child->fail("null where an object is required");
    child->requireObject();
    return *child;
}

} // namespace

// Reads only error.code and error.message, and both must be strings. A body lacking either fails,
// and httpError then falls back to its generic text.
template <> struct JSONCodec<ErrorBody> {
    static ErrorBody read(const JSONIn& in) {
        in.requireObject();
        const JSONIn inner = requiredObject(in, "error");
        return ErrorBody{inner.required<std::string>("code"),
                         inner.required<std::string>("message")};
    }
};

// {"user": {"id", "email"?}, "token": {"token"}}
template <> struct JSONCodec<SignInReply> {
    // Both "user" and "token" must be objects. Only the email may be absent; the id and the token
    // string may not.
    static SignInReply read(const JSONIn& in) {
        in.requireObject();
        const JSONIn user = requiredObject(in, "user");
        const JSONIn token = requiredObject(in, "token");
        return SignInReply{SignedIn{user.required<std::string>("id"),
                                    user.optional<std::string>("email"),
                                    token.required<std::string>("token")}};
    }
};

// A bare array, or an object without "tokens", fails. The wrapper exists only so that fetchField
// can unpack it.
template <> struct JSONCodec<TokenList> {
    static TokenList read(const JSONIn& in) {
        in.requireObject();
        return TokenList{in.required<std::vector<DeviceToken>>("tokens")};
    }
};

// Same shape as TokenList under "tasks". This wrapper is unpacked by fetchLargeField, so it is
// decoded off the main thread.
template <> struct JSONCodec<TaskList> {
    static TaskList read(const JSONIn& in) {
        in.requireObject();
        return TaskList{in.required<std::vector<QuilmTask>>("tasks")};
    }
};

// Stores the three parts as given, without checking them. A null transport or an unsendable token
// is caught only when a call runs, and is reported as a transport error.
APIClient::APIClient(QUrl baseURL, std::optional<std::string> token,
                     std::shared_ptr<HTTPTransport> transport)
    : baseURL_(std::move(baseURL)), token_(std::move(token)), transport_(std::move(transport)) {}

HTTPRequest APIClient::makeRequest(const std::string& method, const std::string& path,
                                   const Query& query, const std::optional<JSONValue>& body) const {
    HTTPRequest request;

    QUrl url = baseURL_;
    // Taken FullyEncoded, so the base path keeps its own escapes when it is joined with the
    // already-encoded relative part and set in StrictMode.
    QString basePath = url.path(QUrl::FullyEncoded);
    if (basePath.endsWith(u'/'))
        basePath.chop(1);
    const std::string relative = path.starts_with('/') ? path.substr(1) : path;
    url.setPath(basePath + u'/' + QString::fromLatin1(encodeComponent(relative, pathDelimiters)),
                QUrl::StrictMode);
    // An empty query leaves the URL without "?". Otherwise the pairs are joined as name=value with
    // "&", sorted by name. For example {"b":"1","a":"x y"} gives "a=x%20y&b=1".
    if (!query.empty()) {
        QByteArray encoded;
        for (const auto& [name, value] : query) { // a std::map iterates in name order
            if (!encoded.isEmpty())
                encoded += '&';
            encoded += encodeComponent(name, queryDelimiters) + '=' +
                       encodeComponent(value, queryDelimiters);
        }
        url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    }
    request.url = std::move(url);
    // The bytes go in unchanged; APIClientCalls::request has already checked them with
    // isMethodName.
    request.method = QByteArray::fromStdString(method);
    request.timeout = requestTimeout;

    // Only a client built with a token adds this header. The sign-in and password helpers pass
    // none.
    if (token_)
        request.headers.emplace_back("Authorization",
                                     "Bearer " + QByteArray::fromStdString(*token_));
    if (body) {
        request.headers.emplace_back("Content-Type", "application/json");
        // A number that JSON cannot hold leaves the request without a body.
        if (std::expected<std::string, EncodeError> text = encodeJSON(*body))
            request.body = std::move(*text);
    }
    return request;
}

// A transport failure becomes a transport error, except a reply too large to accept, which becomes
// invalidResponse. Any status from 200 to 299 gives the body, even an empty one. Every other
// status goes to httpError.
APIResult<std::string> APIClient::checkReply(TransportResult reply) {
    if (!reply) {
        if (reply.error().kind == TransportError::Kind::replyTooLarge)
            return std::unexpected(APIError::invalidResponse(reply.error().message));
        return std::unexpected(APIError::transport(reply.error().message));
    }
    if (reply->status >= 200 && reply->status <= 299)
        return std::move(reply->body);
    return std::unexpected(httpError(reply->status, reply->body));
}

// Uses the server's own code and message when the body has the error shape. Otherwise it gives
// code "http_error"; for 502 the message reads "The server answered with HTTP 502.".
APIError APIClient::httpError(int status, std::string_view data) {
    Decoded<ErrorBody> body = decodeJSON<ErrorBody>(data);
    if (body)
        return APIError::http(status, std::move(body->code), std::move(body->message));
    return APIError::http(status, "http_error",
                          "The server answered with HTTP " + std::to_string(status) + ".");
}

// Keeps the decoder's message after a fixed prefix, as an invalidResponse error.
APIError APIClient::invalidReply(const DecodeError& error) {
    return APIError::invalidResponse("The server's reply could not be read: " + error.message);
}

// The coroutines behind the public calls. They take the client by value, so a call keeps its
// own copy for as long as it runs.
struct APIClientCalls {
    // Three checks run in order, and each fails as a transport error before anything is sent: a
    // missing transport, a bad method, then a token holding CR, LF or NUL. Only after these is the
    // request built, sent and passed to checkReply.
    static QCoro::Task<APIResult<std::string>> request(APIClient client, std::string method,
                                                       std::string path, APIClient::Query query,
                                                       std::optional<JSONValue> body) {
        if (!client.transport_)
            co_return std::unexpected(APIError::transport("No network transport is set up."));
        if (!isMethodName(method))
            co_return std::unexpected(APIError::transport("The request method is not valid."));
        if (client.token_ && !fitsInAHeader(*client.token_))
            co_return std::unexpected(
                APIError::transport("The sign-in token holds a character that cannot be sent."));
        HTTPRequest request = client.makeRequest(method, path, query, body);
        // The coroutine suspends here. Its own client copy holds the transport's shared_ptr while
        // the send is pending.
        TransportResult reply = co_await client.transport_->send(std::move(request));
        co_return APIClient::checkReply(std::move(reply));
    }

    template <class Reply>
    static QCoro::Task<APIResult<Reply>> fetch(APIClient client, std::string method,
                                               std::string path, APIClient::Query query = {},
                                               std::optional<JSONValue> body = std::nullopt) {
        // Errors from request pass through unchanged. A 2xx body is decoded on the calling thread,
        // and a decoding failure becomes invalidResponse.
        APIResult<std::string> data =
            co_await request(std::move(client), std::move(method), std::move(path),
                             std::move(query), std::move(body));
        if (!data)
            co_return std::unexpected(std::move(data.error()));
        co_return APIClient::decode<Reply>(*data);
    }

    // For replies big enough to hold up the window (a pull of thousands of records): the body is
    // decoded on a worker thread while the event loop runs on. The worker owns the bytes it reads
    // and hands back a plain value, so the call may outlive whoever started it.
    template <class Reply>
    static QCoro::Task<APIResult<Reply>> fetchLarge(APIClient client, std::string method,
                                                    std::string path, APIClient::Query query = {}) {
        // No body is sent; both callers use GET.
        APIResult<std::string> data = co_await request(std::move(client), std::move(method),
                                                       std::move(path), std::move(query), {});
        if (!data)
            co_return std::unexpected(std::move(data.error()));
        // Through a pointer: a QFuture hands its result out by copy.
        QFuture<std::shared_ptr<APIResult<Reply>>> decoding =
            QtConcurrent::run([bytes = std::move(*data)] {
                // decode is static and reads only the captured bytes, so the worker touches
                // neither the client nor the caller.
                return std::make_shared<APIResult<Reply>>(APIClient::decode<Reply>(bytes));
            });
        const std::shared_ptr<APIResult<Reply>> decoded = co_await decoding;
        // Moves the result out of the shared object; the worker has finished with it by the time
        // the await resumes.
        co_return std::move(*decoded);
    }

    // For wrapped replies: decodes the wrapper and gives one of its members.
    template <class Reply, class Field>
    static QCoro::Task<APIResult<Field>>
    fetchField(Field Reply::*field, APIClient client, std::string method, std::string path,
               APIClient::Query query = {}, std::optional<JSONValue> body = std::nullopt) {
        APIResult<Reply> reply =
            co_await fetch<Reply>(std::move(client), std::move(method), std::move(path),
                                  std::move(query), std::move(body));
        co_return member(field, std::move(reply));
    }

    template <class Reply, class Field>
    static QCoro::Task<APIResult<Field>> fetchLargeField(Field Reply::*field, APIClient client,
                                                         std::string method, std::string path,
                                                         APIClient::Query query) {
        APIResult<Reply> reply = co_await fetchLarge<Reply>(std::move(client), std::move(method),
                                                            std::move(path), std::move(query));
        co_return member(field, std::move(reply));
    }

    // A failed reply keeps its error. A decoded reply gives only the named member, moved out of
    // the wrapper. For &SignInReply::signedIn, {"user":{"id":"u1"},"token":{"token":"t"}} yields
    // SignedIn{"u1", no email, "t"}.
    template <class Reply, class Field>
    static APIResult<Field> member(Field Reply::*field, APIResult<Reply> reply) {
        if (!reply)
            return std::unexpected(std::move(reply.error()));
        return std::move(*reply.*field);
    }

    // For calls whose reply body is not read.
    static QCoro::Task<APIResult<void>> send(APIClient client, std::string method, std::string path,
                                             std::optional<JSONValue> body = std::nullopt) {
        // Any 2xx counts as success, whatever its body. A non-2xx status still goes through
        // httpError, so the server's error code reaches the caller.
        APIResult<std::string> data = co_await request(std::move(client), std::move(method),
                                                       std::move(path), {}, std::move(body));
        if (!data)
            co_return std::unexpected(std::move(data.error()));
        co_return APIResult<void>();
    }
};

QCoro::Task<APIResult<std::string>> APIClient::request(std::string method, std::string path,
                                                       Query query,
                                                       std::optional<JSONValue> body) const {
    // Copies *this into the coroutine, so a caller may destroy its client before the task
    // finishes.
    return APIClientCalls::request(*this, std::move(method), std::move(path), std::move(query),
                                   std::move(body));
}

// Account calls before sign-in: a client of their own, without a token.

namespace {

QCoro::Task<APIResult<SignedIn>> signIn(QUrl baseURL, std::shared_ptr<HTTPTransport> transport,
                                        std::string path, JSONValue::Object body) {
    // Every sign-in variant posts to its own path and reads the same {"user","token"} reply. The
    // client made here has no token, so no Authorization header goes out.
    return APIClientCalls::fetchField(
        &SignInReply::signedIn, APIClient(std::move(baseURL), std::nullopt, std::move(transport)),
        "POST", std::move(path), {}, JSONValue(std::move(body)));
}

} // namespace

QCoro::Task<APIResult<SignedIn>> APIClient::enter(Entry entry, QUrl baseURL,
                                                  std::shared_ptr<HTTPTransport> transport) {
    // The only variant that sends the create flag, as a JSON boolean next to the other four
    // fields.
    return signIn(std::move(baseURL), std::move(transport), paths::enter,
                  {{"email", std::move(entry.email)},
                   {"password", std::move(entry.password)},
                   {"create", entry.create},
                   {"timezone", std::move(entry.timezone)},
                   {"device", std::move(entry.device)}});
}

QCoro::Task<APIResult<SignedIn>> APIClient::signUp(QUrl baseURL, std::string email,
                                                   std::string password, std::string timezone,
                                                   std::string device,
                                                   std::shared_ptr<HTTPTransport> transport) {
    // Unlike logIn, sends the timezone as well.
    return signIn(std::move(baseURL), std::move(transport), paths::signup,
                  {{"email", std::move(email)},
                   {"password", std::move(password)},
                   {"timezone", std::move(timezone)},
                   {"device", std::move(device)}});
}

QCoro::Task<APIResult<SignedIn>> APIClient::logIn(QUrl baseURL, std::string email,
                                                  std::string password, std::string device,
                                                  std::shared_ptr<HTTPTransport> transport) {
    return signIn(std::move(baseURL), std::move(transport), paths::login,
                  {{"email", std::move(email)},
                   {"password", std::move(password)},
                   {"device", std::move(device)}});
}

QCoro::Task<APIResult<void>> APIClient::forgotPassword(QUrl baseURL, std::string email,
                                                       std::shared_ptr<HTTPTransport> transport) {
    // A client without a token; the reply body is discarded.
    return APIClientCalls::send(APIClient(std::move(baseURL), std::nullopt, std::move(transport)),
                                "POST", paths::passwordForgot,
                                JSONValue(JSONValue::Object{{"email", std::move(email)}}));
}

QCoro::Task<APIResult<void>> APIClient::resetPassword(QUrl baseURL, std::string code,
                                                      std::string password,
                                                      std::shared_ptr<HTTPTransport> transport) {
    // The server knows the e-mailed code as "token".
    return APIClientCalls::send(APIClient(std::move(baseURL), std::nullopt, std::move(transport)),
                                "POST", paths::passwordReset,
                                JSONValue(JSONValue::Object{{"token", std::move(code)},
                                                            {"password", std::move(password)}}));
}

// Account calls with the bearer token.

QCoro::Task<APIResult<std::vector<DeviceToken>>> APIClient::tokens() const {
    // Unwraps {"tokens":[...]} on the main thread, since this list goes through fetch and not
    // fetchLarge.
    return APIClientCalls::fetchField(&TokenList::tokens, *this, "GET", paths::tokens);
}

QCoro::Task<APIResult<void>> APIClient::revokeToken(std::string id) const {
    return APIClientCalls::send(*this, "DELETE", paths::token(id));
}

QCoro::Task<APIResult<void>> APIClient::logout() const {
    return APIClientCalls::send(*this, "POST", paths::logout);
}

QCoro::Task<APIResult<void>> APIClient::deleteAccount() const {
    return APIClientCalls::send(*this, "DELETE", paths::me);
}

QCoro::Task<APIResult<Account>> APIClient::me() const {
    // Decoded directly as an Account, with no wrapper.
    return APIClientCalls::fetch<Account>(*this, "GET", paths::me);
}

QCoro::Task<APIResult<Account>> APIClient::updateMe(std::string timezone) const {
    // Sends only the timezone, and reads the updated account back from the reply.
    return APIClientCalls::fetch<Account>(
        *this, "PATCH", paths::me, {},
        JSONValue(JSONValue::Object{{"timezone", std::move(timezone)}}));
}

// Data calls.

QCoro::Task<APIResult<SyncResponse>> APIClient::sync(std::int64_t since) const {
    Query query;
    // since 42 sends "?since=42". 0 or a negative value sends no query at all.
    if (since >= 1)
        query.emplace("since", std::to_string(since));
    return APIClientCalls::fetchLarge<SyncResponse>(*this, "GET", paths::sync, std::move(query));
}

QCoro::Task<APIResult<std::vector<QuilmTask>>>
APIClient::tasks(std::optional<ListKind> list) const {
    Query query;
    // Without a list, no "view" parameter is sent. The reply is decoded on a worker and then
    // unwrapped.
    if (list)
        query.emplace("view", std::string(toString(*list)));
    return APIClientCalls::fetchLargeField(&TaskList::tasks, *this, "GET", paths::tasks,
                                           std::move(query));
}

QCoro::Task<APIResult<std::string>> APIClient::perform(PendingWrite write) const {
    // The write's method, path and body go through the same checks as any call, so a bad method
    // fails without sending. The body is returned undecoded.
    return request(std::move(write.method), std::move(write.path), {}, std::move(write.body));
}

} // namespace quilm
