/*
 * A test-side HTTP client and a raw socket for talking to a running server. ServerClient wraps an
 * httplib client: each call adds the bearer token when one is held and a JSON content type when a
 * body is given, then returns a Reply holding the status, raw body and parsed JSON. signUp stores
 * the new account's token, so later calls on the same client are signed in. RawConnection is a
 * bare TCP socket to the loopback address for hand-written requests; its reads wait with poll, so
 * a silent server costs a timeout rather than a hang.
 */
#include "ServerClient.h"

#include "Model/JSON.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quilm::test {

namespace {
// The shared value that operator[] returns for a missing key, so a lookup chain such as
// reply["user"].find("id") needs no check after its first step.
const JSONValue nullValue;
} // namespace

// Returns "" when the body has no error object, the error has no code, or the code is not a
// string.
std::string Reply::errorCode() const {
    const JSONValue* error = json.find("error");
    const JSONValue* code = error != nullptr ? error->find("code") : nullptr;
    return code != nullptr && code->kind() == JSONValue::Kind::string ? code->asString() : "";
}

const JSONValue& Reply::operator[](std::string_view key) const {
    const JSONValue* member = json.find(key);
    return member != nullptr ? *member : nullValue;
}

// A non-empty `from` fixes the local interface that requests go out from. Connecting may take up
// to 10 seconds and each read up to 30, and Nagle's delay is off so small requests go out at once.
ServerClient::ServerClient(const std::string& baseURL, std::string token, const std::string& from)
    : client_(baseURL), token_(std::move(token)) {
    if (!from.empty())
        client_.set_interface(from);
    client_.set_connection_timeout(std::chrono::seconds(10));
    client_.set_read_timeout(std::chrono::seconds(30));
    client_.set_tcp_nodelay(true);
}

// The Authorization header is sent only when a token is held, and Content-Type only with a body,
// so a nullopt body sends a bare request. When the request fails to get a reply, an unfilled Reply
// comes back; a body that is not JSON leaves json at its default.
Reply ServerClient::call(const std::string& method, const std::string& path,
                         const std::optional<std::string>& body) {
    httplib::Request request;
    request.method = method;
    request.path = path;
    if (!token_.empty())
        request.set_header("Authorization", "Bearer " + token_);
    if (body) {
        request.set_header("Content-Type", "application/json");
        request.body = *body;
    }
    Reply reply;
    httplib::Result result = client_.send(request);
    if (!result)
        return reply;
    reply.status = result->status;
    reply.body = result->body;
    if (auto json = decodeJSON<JSONValue>(reply.body))
        reply.json = std::move(*json);
    return reply;
}

// Creates an account and signs in. It returns the account id and keeps the token only on a 200
// carrying both; otherwise it gives "" and leaves the held token as it was.
std::string ServerClient::signUp(const std::string& email, const std::string& password) {
    JSONValue::Object body{{"email", email},
                           {"password", password},
                           {"create", true},
                           {"timezone", "UTC"},
                           {"device", "Test"}};
    Reply reply = post("/v1/enter", jsonText(body));
    const JSONValue* token = reply["token"].find("token");
    const JSONValue* id = reply["user"].find("id");
    if (reply.status != 200 || token == nullptr || id == nullptr)
        return {};
    token_ = token->asString();
    return id->asString();
}

RawConnection::RawConnection(int port, const std::string& from) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<std::uint16_t>(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

RawConnection::~RawConnection() {
    if (fd_ >= 0)
        close(fd_);
}

bool RawConnection::send(std::string_view data) {
    while (fd_ >= 0 && !data.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE. The
        // loop resends what a partial send left over.
        const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    // With a live socket and nothing left to send this is true; a socket that never connected
    // gives false.
    return fd_ >= 0;
}

// False on timeout, on a poll error, or when there is no socket.
bool RawConnection::readable(std::chrono::milliseconds wait) {
    pollfd entry{fd_, POLLIN, 0};
    return fd_ >= 0 && poll(&entry, 1, static_cast<int>(wait.count())) > 0;
}

std::string RawConnection::receive(std::chrono::milliseconds wait) {
    std::string got;
    char buffer[4096];
    // Reads until the server is quiet for `wait` or closes, so it returns only after one full wait
    // with no data.
    while (readable(wait)) {
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

std::string RawConnection::statusLine(std::chrono::milliseconds wait) {
    std::string got;
    char buffer[4096];
    // Stops reading once the first CRLF has arrived.
    while (got.find("\r\n") == std::string::npos && readable(wait)) {
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    // Without a CRLF, find gives npos and the whole partial text comes back; with nothing received
    // it is "".
    return got.substr(0, got.find("\r\n"));
}

std::string jsonText(const JSONValue& value) {
    // "null" when the value cannot be encoded.
    return encodeJSON(value).value_or("null");
}

} // namespace quilm::test
