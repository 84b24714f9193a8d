#pragma once

// A small HTTP client for the server tests: one call per request, replies parsed as JSON, and
// helpers to sign up and to read the error code.

#include "ServerProcess.h"

#include "Model/JSONValue.h"

#include <httplib.h>

#include <chrono>

#include <optional>
#include <string>
#include <string_view>

namespace quilm::test {

struct Reply {
    int status = 0; // 0 when no reply came
    std::string body;
    JSONValue json; // null when the body is not JSON

    // The "code" of an error body, or empty.
    std::string errorCode() const;
    const JSONValue& operator[](std::string_view key) const;
};

class ServerClient {
public:
    // `from`: the loopback address to connect from (127.0.0.2 and so on), to act as another
    // client address.
    explicit ServerClient(const std::string& baseURL, std::string token = {},
                          const std::string& from = {});

    Reply call(const std::string& method, const std::string& path,
               const std::optional<std::string>& body = std::nullopt);
    Reply get(const std::string& path) { return call("GET", path); }
    Reply post(const std::string& path, const std::string& body) {
        return call("POST", path, body);
    }
    Reply patch(const std::string& path, const std::string& body) {
        return call("PATCH", path, body);
    }
    Reply del(const std::string& path) { return call("DELETE", path); }

    void setToken(std::string token) { token_ = std::move(token); }
    const std::string& token() const { return token_; }

    // Creates the account through /v1/enter and keeps its token; the account id.
    std::string signUp(const std::string& email, const std::string& password = "correct horse");

private:
    httplib::Client client_;
    std::string token_;
};

// A bare TCP connection to a loopback server, for requests that no HTTP client would send.
class RawConnection {
public:
    explicit RawConnection(int port, const std::string& from = "127.0.0.1");
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // False once the server has closed the connection or reset it.
    bool send(std::string_view data);
    // Whether a byte can be read (or the server closed) within `wait`.
    bool readable(std::chrono::milliseconds wait);
    // What the server sends until it closes, or until `wait` passes without a byte.
    std::string receive(std::chrono::milliseconds wait = std::chrono::seconds(3));
    // The status line of the reply ("HTTP/1.1 400 Bad Request"); empty when none came.
    std::string statusLine(std::chrono::milliseconds wait = std::chrono::seconds(3));

private:
    int fd_ = -1;
};

// The compact JSON text of a value.
std::string jsonText(const JSONValue& value);

} // namespace quilm::test
