/*
 * Turns an API client's error into the sentence the sign-in forms show, and gives each kind of
 * SignInError its sentence. An unreachable server gets a fixed connection sentence and a bad
 * response keeps its own message. An HTTP error is matched by its code: no_account becomes its own
 * kind, a code in the table gets the table's sentence, and any other code keeps the server's
 * message.
 */
#include "session/SignInError.h"

#include <string_view>

namespace quilm {

namespace {

struct CodeText {
    std::string_view code;
    std::string_view text;
};

// Server codes with a sentence of our own; any other code shows the server's message.
constexpr CodeText codeTexts[] = {
    {"invalid_credentials", "That password is not right."},
    {"email_taken", "There is already an account with that email. Sign in instead."},
    {"too_many_attempts", "Too many tries. Wait a few minutes and try again."},
    {"invalid_token", "That code has expired or was already used. Ask for a new one."},
    {"invalid_request", "Check the email, and use at least 8 characters for the password."},
};

} // namespace

SignInError SignInError::from(const APIError& error) {
    switch (error.kind()) {
    case APIError::Kind::transport:
        return refused("Can't reach Quilm. Check your connection and try again.");
    case APIError::Kind::invalidResponse:
        return refused(error.message());
    case APIError::Kind::http:
        break;
    }
    // The status is not looked at; codes compare exactly, letter case included.
    if (error.code() == "no_account")
        return noAccount();
    // A straight scan in table order, so if a code were listed twice, its first sentence would
    // win.
    for (const CodeText& entry : codeTexts) {
        if (error.code() == entry.code)
            return refused(std::string(entry.text));
    }
    return refused(error.message());
}

std::string SignInError::errorDescription() const {
    switch (kind_) {
    case Kind::refused:
        return text_;
    case Kind::badAddress:
        return "That does not look like a server address.";
    case Kind::keychain:
        return "Signed in, but this device could not save the sign-in.";
    case Kind::noAccount:
        return "There is no account with that email yet.";
    }
    // Reached only when kind_ holds a value outside the four enumerators, for example from a cast;
    // the stored text is returned then.
    return text_;
}

} // namespace quilm
