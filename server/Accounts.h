#pragma once

// Accounts, passwords, bearer tokens and password resets. Passwords are kept only as Argon2id
// hashes, tokens and reset codes only as BLAKE2b hashes; none of them is ever logged or sent
// back after the one reply that hands a new token out.

#include "APIError.h"
#include "Clock.h"
#include "Crypto.h"
#include "Log.h"
#include "Mailer.h"
#include "RateLimiter.h"
#include "Storage.h"

#include "Model/Day.h"

#include <chrono>
#include <string>
#include <string_view>

namespace quilm::server {

// Who is asking: the account and the token the request came with.
struct Caller {
    std::string accountId;
    std::string tokenId;
};

enum class SignInMode {
    enter,  // sign in, or create the account when asked to
    signup, // create only
    login,  // sign in only
};

class Accounts {
public:
    static constexpr auto sessionTokenLife = std::chrono::days(60);
    static constexpr auto resetCodeLife = std::chrono::minutes(30);
    // Wrong passwords, unknown e-mails and wrong reset codes, per client address and per
    // e-mail from one address: a guesser elsewhere never locks the owner out.
    static constexpr std::size_t maxFailures = 10;
    static constexpr auto failureWindow = std::chrono::minutes(15);
    // New accounts per client address; reset e-mails per e-mail and per client address.
    static constexpr std::size_t maxSignUps = 20;
    static constexpr std::size_t maxResetMailsPerEmail = 5;
    static constexpr std::size_t maxResetMailsPerAddress = 20;
    static constexpr auto floodWindow = std::chrono::hours(1);
    // lastUsedAt is written at most this often, so that reads stay reads.
    static constexpr auto lastUsedStep = std::chrono::seconds(60);

    // Accounts that share one address (made before addresses were normalised) are all kept:
    // a sign-in reaches the one whose password it gives, a reset mails each of them. More than
    // this many are not tried.
    static constexpr std::size_t maxSharedAddress = 4;

    // Logs the accounts that share an address, by id, once.
    Accounts(
        Storage& storage, PasswordHasher& hasher, Mailer& mailer, Clock clock,
        LogSink log = [](std::string_view) {});

    // The replies are JSON texts; `address` is the client's address for the rate limits.
    APIResult<std::string> signIn(SignInMode mode, std::string_view body, std::string_view address);
    APIResult<std::string> forgotPassword(std::string_view body, std::string_view address);
    APIResult<std::string> resetPassword(std::string_view body, std::string_view address);

    // Checks an "Authorization: Bearer <token>" header.
    APIResult<Caller> authenticate(std::string_view authorization);

    APIResult<std::string> me(const Caller& caller);
    APIResult<std::string> updateMe(const Caller& caller, std::string_view body);
    APIResult<std::string> deleteMe(const Caller& caller);
    APIResult<std::string> tokens(const Caller& caller);
    APIResult<std::string> createToken(const Caller& caller, std::string_view body);
    APIResult<std::string> revokeToken(const Caller& caller, std::string_view tokenId);
    APIResult<std::string> logout(const Caller& caller);

    // The account's current day in its time zone.
    APIResult<Day> today(const Caller& caller);

private:
    APIResult<std::string> startSession(const StoredAccount& account, std::string_view device,
                                        TimePoint now);
    bool expired(const StoredToken& token, TimePoint now) const;
    // Mails a new reset code for the account; the error when the e-mail could not be written.
    std::optional<APIError> mailResetCode(const StoredAccount& account);

    Storage& storage_;
    PasswordHasher& hasher_;
    Mailer& mailer_;
    Clock clock_;
    LogSink log_;
    RateLimiter failures_;
    RateLimiter signUps_;
    RateLimiter resetMailsByEmail_;
    RateLimiter resetMailsByAddress_;
};

// Time-zone identifiers the server knows (IANA names such as "Europe/Berlin", and "UTC").
bool isKnownTimeZone(std::string_view id);
Day dayIn(std::string_view timezone, TimePoint now);

} // namespace quilm::server
