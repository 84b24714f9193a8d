#pragma once

// The error every endpoint may answer with: an HTTP status and the body
// {"error": {"code", "message"}}. Messages are for people and never carry a secret.

#include <expected>
#include <string>

namespace quilm::server {

struct APIError {
    int status = 500;
    std::string code;
    std::string message;

    bool operator==(const APIError&) const = default;

    static APIError invalidRequest(std::string message) {
        return {400, "invalid_request", std::move(message)};
    }
    static APIError notFound(std::string message = "There is no such record.") {
        return {404, "not_found", std::move(message)};
    }
    static APIError unauthorized() {
        return {401, "unauthorized", "Sign in again: this token is not accepted."};
    }
    static APIError internal() {
        return {500, "internal_error", "The server could not finish the request."};
    }
};

template <class T> using APIResult = std::expected<T, APIError>;

} // namespace quilm::server
