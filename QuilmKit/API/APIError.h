#pragma once

#include <string>
#include <utility>

namespace quilm {

// The one error of every server call.
class APIError {
public:
    enum class Kind {
        http,            // the server answered with a status outside 200-299
        transport,       // the request did not go out, or no reply came
        invalidResponse, // a success reply whose body is not the expected JSON
    };

    static APIError http(int status, std::string code, std::string message) {
        return APIError(Kind::http, status, std::move(code), std::move(message));
    }
    static APIError transport(std::string text) {
        return APIError(Kind::transport, 0, {}, std::move(text));
    }
    static APIError invalidResponse(std::string text) {
        return APIError(Kind::invalidResponse, 0, {}, std::move(text));
    }

    Kind kind() const { return kind_; }
    // Only http errors have a status and a code; the others give 0 and "".
    int status() const { return status_; }
    const std::string& code() const { return code_; }
    // The server's message for http, the text of the other two.
    const std::string& message() const { return message_; }

    bool isUnauthorized() const { return kind_ == Kind::http && status_ == 401; }
    // A status that refuses a request for good: 4xx except 401, 408 and 429.
    bool isRejection() const {
        return kind_ == Kind::http && status_ >= 400 && status_ <= 499 && status_ != 401 &&
               status_ != 408 && status_ != 429;
    }

    bool operator==(const APIError&) const = default;

private:
    APIError(Kind kind, int status, std::string code, std::string message)
        : kind_(kind), status_(status), code_(std::move(code)), message_(std::move(message)) {}

    Kind kind_;
    int status_;
    std::string code_;
    std::string message_;
};

} // namespace quilm
