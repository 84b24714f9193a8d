#pragma once

// A small HTTP client for the server tests: one call per request, replies parsed as JSON, and
// helpers to sign up and to read the error code.

#include "ServerProcess.h"

#include "Model/JSONValue.h"

#include <httplib.h>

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
    explicit ServerClient(const std::string& baseUrl, std::string token = {});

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

// The compact JSON text of a value.
std::string jsonText(const JSONValue& value);

} // namespace quilm::test
