#pragma once

// The one error every Session operation reports, with the sentence the forms show unchanged.

#include "API/APIError.h"

#include <string>

namespace quilm {

class SignInError {
public:
    enum class Kind { refused, badAddress, keychain, noAccount };

    static SignInError refused(std::string text) { return SignInError(Kind::refused, std::move(text)); }
    static SignInError badAddress() { return SignInError(Kind::badAddress); }
    static SignInError keychain() { return SignInError(Kind::keychain); }
    static SignInError noAccount() { return SignInError(Kind::noAccount); }
    // The translation of an API client's error, server codes included.
    static SignInError from(const APIError& error);

    Kind kind() const { return kind_; }
    // The user-facing sentence; never empty but for a refusal that carried empty text.
    std::string errorDescription() const;

private:
    explicit SignInError(Kind kind, std::string text = {}) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
};

} // namespace quilm
