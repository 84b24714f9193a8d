/*
 * Runs the account endpoints: each one parses its JSON body through parseBody with a small reader
 * function, checks the input, consults the rate limiters, then reads or writes Storage and answers
 * with a JSON text or an APIError. signIn and resetPassword share the failures_ limiter, keyed per
 * client address and per e-mail key plus address, and count an attempt before the slow password
 * hash runs. Bearer texts and reset codes are made here, and only their secretHash goes to
 * Storage. authenticate finds a token again by hashing the presented text, and the Caller it
 * returns is what every later per-account method takes.
 */
#include "Accounts.h"

#include "ClientAddress.h"
#include "EmailKey.h"
#include "RequestBody.h"

#include "Model/Enums.h"
#include "Model/JSON.h"
#include "Model/Records.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <algorithm>
#include <cctype>

namespace quilm::server {

namespace {

// The one refusal every limiter check answers with.
APIError tooManyAttempts() {
    return {429, "too_many_attempts", "Too many tries. Wait a few minutes and try again."};
}

// Returned only after every account that was tried has rejected the password.
APIError invalidCredentials() {
    return {401, "invalid_credentials", "That password is not right."};
}

// Used both when no live code matches and when the code was spent while the new password was being
// hashed.
APIError invalidCode() {
    return {400, "invalid_token", "That code has expired or was already used. Ask for a new one."};
}

// create defaults to false; an absent timezone or device stays nullopt and is replaced later.
struct SignInBody {
    std::string email;
    std::string password;
    bool create = false;
    std::optional<std::string> timezone;
    std::optional<std::string> device;
};

SignInBody readSignIn(const JSONIn& in) {
    SignInBody body;
    body.email = in.required<std::string>("email");
    body.password = in.required<std::string>("password");
    body.create = in.optional<bool>("create").value_or(false);
    body.timezone = in.optional<std::string>("timezone");
    body.device = in.optional<std::string>("device");
    return body;
}

struct ResetBody {
    std::string code;
    std::string password;
};

// The JSON field is "token" although it carries the reset code.
ResetBody readReset(const JSONIn& in) {
    return {in.required<std::string>("token"), in.required<std::string>("password")};
}

std::string readEmail(const JSONIn& in) {
    return in.required<std::string>("email");
}

// An absent field gives nullopt, which updateMe reads as "change nothing".
std::optional<std::string> readTimezone(const JSONIn& in) {
    return textOf(in, "timezone", limits::timezone);
}

// Both a missing name and an empty one throw DecodeError.
std::string readTokenName(const JSONIn& in) {
    std::optional<std::string> name = textOf(in, "name", limits::name);
    if (!name || name->empty())
        throw DecodeError{"name: a token needs a name"};
    return *name;
}

std::string trimmed(std::string_view text) {
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// local@domain.tld, without spaces or control characters.
bool plausibleEmail(std::string_view email) {
    if (email.size() < 5 || email.size() > limits::email)
        return false;
    const std::size_t at = email.find('@');
    // Rejects a leading '@', no '@', and a second '@'.
    if (at == 0 || at == std::string_view::npos ||
        email.find('@', at + 1) != std::string_view::npos)
        return false;
    const std::string_view domain = email.substr(at + 1);
    const std::size_t dot = domain.rfind('.');
    // "a@.bc" fails because the domain starts with '.', "a@bc." because the dot is last, and
    // "a@b..c" on the "..".
    if (dot == 0 || dot == std::string_view::npos || dot + 1 == domain.size() ||
        domain.front() == '.' || domain.find("..") != std::string_view::npos)
        return false;
    return std::none_of(email.begin(), email.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Space, every control character below it, and DEL.
        return u <= 0x20 || u == 0x7f;
    });
}

// The minimum goes by characterCount, the maximum by bytes, so a password of 8 multi-byte
// characters passes the first test even though it has more than 8 bytes.
std::optional<APIError> passwordProblem(std::string_view password) {
    if (characterCount(password) < 8)
        return APIError::invalidRequest("password: use at least 8 characters");
    if (password.size() > limits::passwordBytes)
        return APIError::invalidRequest("password: longer than " +
                                        std::to_string(limits::passwordBytes) + " bytes");
    return std::nullopt;
}

// One e-mail from one address: the owner's own address has its own count.
std::string pairLimitKey(std::string_view key, std::string_view address) {
    // The "email " and "address " prefixes keep the two key families apart inside the single
    // failures_ limiter.
    return "email " + std::string(key) + " from " + clientOf(address);
}
std::string addressLimitKey(std::string_view address) {
    return "address " + clientOf(address);
}

// Writes fields into an object the caller has already opened and must close; lastUsedAt is left
// out while the token has none.
void writeDeviceToken(JSONWriter& out, const StoredToken& token, bool current) {
    out.key("id").value(token.id);
    out.key("name").value(token.name);
    out.key("kind").value(token.kind == TokenKind::api ? "api" : "session");
    out.key("createdAt").value(token.createdAt);
    if (token.lastUsedAt)
        out.key("lastUsedAt").value(*token.lastUsedAt);
    out.key("current").value(current);
}

// A new token; `text` receives the bearer text, which exists only in the reply.
StoredToken newStoredToken(std::string_view accountId, std::string name, TokenKind kind,
                           TimePoint now, std::string& text) {
    // Only the hash of this text is stored, so a lost reply cannot be recovered.
    text = newToken();
    StoredToken token;
    token.id = makeID();
    token.accountId = std::string(accountId);
    token.hash = secretHash(text);
    token.name = std::move(name);
    token.kind = kind;
    token.createdAt = isoStamp(now);
    // A session token is used by the sign-in that makes it; an API token waits for its script.
    if (kind == TokenKind::session)
        token.lastUsedAt = token.createdAt;
    // Set for both kinds; expired looks at it only for session tokens, and authenticate writes an
    // unused API token's first use because its lastUsedAt is empty.
    token.lastUsedMs = unixMillis(now);
    return token;
}

// A missing or blank device becomes "Unknown device"; a longer name is cut through QString::left
// to limits::name.
std::string deviceName(const std::optional<std::string>& device) {
    std::string name = trimmed(device.value_or(""));
    if (name.empty())
        return "Unknown device";
    if (characterCount(name) > limits::name)
        name =
            QString::fromStdString(name).left(static_cast<qsizetype>(limits::name)).toStdString();
    return name;
}

// Builds {"user":{"id","email"},"token":{"token":<text>}}.
std::string signedInReply(const StoredAccount& account, const std::string& token) {
    JSONWriter out;
    out.beginObject();
    out.key("user").beginObject();
    out.key("id").value(account.id);
    out.key("email").value(account.email);
    out.endObject();
    out.key("token").beginObject().key("token").value(token).endObject();
    out.endObject();
    return out.take();
}

// The body of every successful reply that has nothing to report.
const std::string emptyObject = "{}";

} // namespace

// An empty id is refused before Qt is asked.
bool isKnownTimeZone(std::string_view id) {
    return !id.empty() && QTimeZone::isTimeZoneIdAvailable(
                              QByteArray(id.data(), static_cast<qsizetype>(id.size())));
}

// An unknown stored zone falls back to UTC, so computing the day never fails.
Day dayIn(std::string_view timezone, TimePoint now) {
    QTimeZone zone(QByteArray(timezone.data(), static_cast<qsizetype>(timezone.size())));
    if (!zone.isValid())
        zone = QTimeZone::utc();
    return Day::from(QDateTime::fromMSecsSinceEpoch(unixMillis(now), QTimeZone::utc()), zone);
}

// Every limiter gets its own count and window but the same clock.
Accounts::Accounts(Storage& storage, PasswordHasher& hasher, Mailer& mailer, Clock clock,
                   LogSink log)
    : storage_(storage), hasher_(hasher), mailer_(mailer), clock_(clock), log_(std::move(log)),
      failures_(maxFailures, failureWindow, clock), signUps_(maxSignUps, floodWindow, clock),
      resetMailsByEmail_(maxResetMailsPerEmail, floodWindow, clock),
      resetMailsByAddress_(maxResetMailsPerAddress, floodWindow, clock) {
    for (const std::vector<std::string>& group : storage_.sharedEmailKeys()) {
        std::string ids;
        for (const std::string& id : group)
            ids += (ids.empty() ? "" : ", ") + id;
        log_("quilm-server: the accounts " + ids +
             " have one e-mail address written in different ways; each is kept with its own "
             "password and data");
    }
}

APIResult<std::string> Accounts::signIn(SignInMode mode, std::string_view rawBody,
                                        std::string_view address) {
    auto body = parseBody<SignInBody, readSignIn>(rawBody);
    if (!body)
        return std::unexpected(body.error());
    // Trimmed before the checks, so the address is stored in its trimmed form.
    const std::string email = trimmed(body->email);
    if (!plausibleEmail(email))
        return std::unexpected(APIError::invalidRequest("email: not a plausible e-mail address"));
    if (auto problem = passwordProblem(body->password))
        return std::unexpected(*problem);

    // An empty key is answered with the same message as an implausible address.
    const std::string key = emailKey(email);
    if (key.empty())
        return std::unexpected(APIError::invalidRequest("email: not a plausible e-mail address"));
    const std::string byPair = pairLimitKey(key, address);
    const std::string byAddress = addressLimitKey(address);
    // blocked only reads the limiter, so a client that is already blocked gets no further and adds
    // no count.
    if (failures_.blocked(byPair) || failures_.blocked(byAddress))
        return std::unexpected(tooManyAttempts());

    // signup always may create, enter only with "create": true, login never.
    const bool mayCreate =
        mode == SignInMode::signup || (mode == SignInMode::enter && body->create);
    std::vector<StoredAccount> accounts = storage_.accountsByEmailKey(key);
    if (accounts.empty()) {
        if (!mayCreate) {
            // Probing for e-mails that have accounts counts like a wrong password.
            failures_.recordFailure(byAddress);
            return std::unexpected(
                APIError{404, "no_account", "There is no account with that email yet."});
        }
        // Only account creation is charged to signUps_.
        if (!signUps_.admit({byAddress}))
            return std::unexpected(tooManyAttempts());
        const TimePoint now = clock_();
        StoredAccount fresh;
        fresh.id = makeID();
        fresh.email = email;
        fresh.emailKey = key;
        fresh.passwordHash = hasher_.hash(body->password);
        // An empty hash is taken as a hasher failure and answered with a 500.
        if (fresh.passwordHash.empty())
            return std::unexpected(APIError::internal());
        const std::string zone = body->timezone.value_or("");
        // An absent or unknown zone is stored as "UTC".
        fresh.timezone = isKnownTimeZone(zone) ? zone : "UTC";
        fresh.createdAt = isoStamp(now);
        std::string text;
        const StoredToken token =
            newStoredToken(fresh.id, deviceName(body->device), TokenKind::session, now, text);
        // The account and its first session token are handed to Storage together; success replies
        // with the new bearer text.
        if (storage_.createAccount(fresh, token))
            return signedInReply(fresh, text);
        // Someone made the same account a moment ago: from here on it is an existing one.
        accounts = storage_.accountsByEmailKey(key);
        if (accounts.empty())
            return std::unexpected(APIError::internal());
    }
    if (mode == SignInMode::signup) {
        // Signing up with a taken address counts as a failure, so probing through signup is
        // throttled like probing through enter.
        failures_.recordFailure(byAddress);
        return std::unexpected(APIError{409, "email_taken",
                                        "There is already an account with that email. Sign in "
                                        "instead."});
    }
    // Counted before the hash runs, so that parallel guesses cannot pass the limit.
    if (!failures_.admit({byPair, byAddress}))
        return std::unexpected(tooManyAttempts());
    // Only the first maxSharedAddress accounts, in the order Storage returned them, are tried.
    if (accounts.size() > maxSharedAddress)
        accounts.resize(maxSharedAddress);
    for (const StoredAccount& account : accounts) {
        if (!hasher_.verify(account.passwordHash, body->password))
            continue;
        // Success clears the pair key and calls forgive for the address key, which admit had
        // charged.
        failures_.clear(byPair);
        failures_.forgive(byAddress);
        return startSession(account, deviceName(body->device), clock_());
    }
    // The attempt stays counted from admit.
    return std::unexpected(invalidCredentials());
}

// The result of addToken is not checked; the reply carries the bearer text.
APIResult<std::string> Accounts::startSession(const StoredAccount& account, std::string_view device,
                                              TimePoint now) {
    std::string text;
    storage_.addToken(
        newStoredToken(account.id, std::string(device), TokenKind::session, now, text));
    return signedInReply(account, text);
}

APIResult<std::string> Accounts::forgotPassword(std::string_view rawBody,
                                                std::string_view address) {
    auto email = parseBody<std::string, readEmail>(rawBody);
    if (!email)
        return std::unexpected(email.error());
    const std::string to = trimmed(*email);
    // The answer is the same whether or not the account exists.
    if (!plausibleEmail(to))
        return emptyObject;
    const std::string key = emailKey(to);
    if (key.empty())
        return emptyObject;
    const std::string byAddress = addressLimitKey(address);
    // The address limit is checked first; if the per-e-mail limit then refuses, the address slot
    // just taken is given back, so the refusal does not use up the address budget.
    if (!resetMailsByAddress_.admit({byAddress}))
        return std::unexpected(tooManyAttempts());
    if (!resetMailsByEmail_.admit({key})) {
        resetMailsByAddress_.forgive(byAddress);
        return std::unexpected(tooManyAttempts());
    }
    // The lookup comes after both limiters, so the limits apply whether or not the account exists.
    std::vector<StoredAccount> accounts = storage_.accountsByEmailKey(key);
    // Without a mail folder a code could reach no one, so none is made.
    if (accounts.empty() || !mailer_.enabled())
        return emptyObject;
    if (accounts.size() > maxSharedAddress)
        accounts.resize(maxSharedAddress);
    // Stops at the first failed mail; accounts mailed before it already have stored codes.
    for (const StoredAccount& account : accounts) {
        if (auto failed = mailResetCode(account))
            return std::unexpected(*failed);
    }
    return emptyObject;
}

// A code is stored only after its mail was sent, and only as its hash, with creation and expiry in
// milliseconds, expiry being now plus resetCodeLife.
std::optional<APIError> Accounts::mailResetCode(const StoredAccount& account) {
    const TimePoint now = clock_();
    const std::string code = newResetCode();
    const bool sent =
        mailer_.send({account.email, "Your Quilm password reset code",
                      "Someone asked to reset the password of your Quilm account.\r\n"
                      "\r\n"
                      "Code: " +
                          code +
                          "\r\n"
                          "\r\n"
                          "The code works once, for 30 minutes. Saving a new password signs every "
                          "device out.\r\n"
                          "If you did not ask for it, you can ignore this e-mail.\r\n"});
    if (!sent)
        return APIError{500, "internal_error", "The e-mail could not be sent. Try again later."};
    storage_.addResetCode(secretHash(code), account.id, unixMillis(now),
                          unixMillis(now + resetCodeLife));
    return std::nullopt;
}

APIResult<std::string> Accounts::resetPassword(std::string_view rawBody, std::string_view address) {
    auto body = parseBody<ResetBody, readReset>(rawBody);
    if (!body)
        return std::unexpected(body.error());
    const std::string byAddress = addressLimitKey(address);
    // A blocked address is refused before the password is even looked at.
    if (failures_.blocked(byAddress))
        return std::unexpected(tooManyAttempts());
    if (auto problem = passwordProblem(body->password))
        return std::unexpected(*problem);
    // Storage is queried with the hash of the normalised code; the plain code goes no further.
    const std::string codeHash = secretHash(normalizeResetCode(body->code));
    // Counted before the lookup, as in signIn, so parallel guesses at a code cannot pass the
    // limit.
    if (!failures_.admit({byAddress}))
        return std::unexpected(tooManyAttempts());
    const TimePoint now = clock_();
    if (!storage_.resetCodeAccount(codeHash, unixMillis(now)))
        return std::unexpected(invalidCode());
    // A live code gives back the attempt that admit charged.
    failures_.forgive(byAddress);
    const std::string passwordHash = hasher_.hash(body->password);
    if (passwordHash.empty())
        return std::unexpected(APIError::internal());
    // The code may have been spent by a parallel request while the password was hashed.
    if (!storage_.resetPassword(codeHash, unixMillis(clock_()), passwordHash))
        return std::unexpected(invalidCode());
    return emptyObject;
}

// API tokens never expire. With 60 days = 5,184,000,000 ms, a session last used 61 days ago is
// expired; the test is strictly greater than.
bool Accounts::expired(const StoredToken& token, TimePoint now) const {
    return token.kind == TokenKind::session &&
           unixMillis(now) - token.lastUsedMs >
               std::chrono::duration_cast<std::chrono::milliseconds>(sessionTokenLife).count();
}

APIResult<Caller> Accounts::authenticate(std::string_view authorization) {
    // The lowercase scheme is compared with each header character lowercased, so "Bearer " and
    // "BEARER " both match; a header no longer than the scheme fails.
    static constexpr std::string_view scheme = "bearer ";
    if (authorization.size() <= scheme.size() ||
        !std::equal(scheme.begin(), scheme.end(), authorization.begin(), [](char a, char b) {
            return a == std::tolower(static_cast<unsigned char>(b));
        }))
        return std::unexpected(APIError::unauthorized());
    // Surrounding whitespace is dropped before hashing, so it cannot change the lookup.
    const std::string text = trimmed(authorization.substr(scheme.size()));
    if (text.empty())
        return std::unexpected(APIError::unauthorized());
    std::optional<StoredToken> token = storage_.tokenByHash(secretHash(text));
    if (!token)
        return std::unexpected(APIError::unauthorized());
    const TimePoint now = clock_();
    // An expired token found this way is deleted on the spot.
    if (expired(*token, now)) {
        storage_.deleteToken(token->accountId, token->id);
        return std::unexpected(APIError::unauthorized());
    }
    // Writes only when the token was never used or the step has passed: 30 s after the last write
    // nothing is written, 60 s after it is.
    if (!token->lastUsedAt ||
        unixMillis(now) - token->lastUsedMs >=
            std::chrono::duration_cast<std::chrono::milliseconds>(lastUsedStep).count())
        storage_.touchToken(token->id, isoStamp(now), unixMillis(now));
    return Caller{token->accountId, token->id};
}

APIResult<std::string> Accounts::me(const Caller& caller) {
    std::optional<StoredAccount> stored = storage_.accountById(caller.accountId);
    if (!stored)
        return std::unexpected(APIError::unauthorized());
    Account account;
    account.id = stored->id;
    account.email = stored->email;
    account.name = stored->name;
    account.timezone = stored->timezone;
    // Computed from the clock on every call, not stored.
    account.today = dayIn(stored->timezone, clock_());
    account.emailVerified = stored->emailVerified;
    auto text = encodeJSON(account);
    if (!text)
        return std::unexpected(APIError::internal());
    return std::move(*text);
}

APIResult<std::string> Accounts::updateMe(const Caller& caller, std::string_view rawBody) {
    // Without a timezone field nothing is written and the current account is returned.
    auto timezone = parseBody<std::optional<std::string>, readTimezone>(rawBody);
    if (!timezone)
        return std::unexpected(timezone.error());
    if (*timezone) {
        if (!isKnownTimeZone(**timezone))
            return std::unexpected(
                APIError::invalidRequest("timezone: unknown time zone \"" + **timezone + "\""));
        storage_.setTimezone(caller.accountId, **timezone);
    }
    return me(caller);
}

APIResult<std::string> Accounts::deleteMe(const Caller& caller) {
    // A false result is only logged; the caller still gets {}.
    if (!storage_.deleteAccount(caller.accountId))
        log_("quilm-server: account " + caller.accountId +
             " is deleted, but a reader held the database's journal: its old pages stay in the "
             "-wal file until a later checkpoint");
    return emptyObject;
}

APIResult<std::string> Accounts::tokens(const Caller& caller) {
    const TimePoint now = clock_();
    JSONWriter out;
    out.beginObject().key("tokens").beginArray();
    // Expired session tokens are skipped here but not deleted.
    for (const StoredToken& token : storage_.tokensOf(caller.accountId)) {
        if (expired(token, now))
            continue;
        out.beginObject();
        writeDeviceToken(out, token, token.id == caller.tokenId);
        out.endObject();
    }
    out.endArray().endObject();
    return out.take();
}

APIResult<std::string> Accounts::createToken(const Caller& caller, std::string_view rawBody) {
    auto name = parseBody<std::string, readTokenName>(rawBody);
    if (!name)
        return std::unexpected(name.error());
    std::string text;
    // An API token; its bearer text appears in this reply only, next to the written fields, with
    // current false.
    const StoredToken token =
        newStoredToken(caller.accountId, *name, TokenKind::api, clock_(), text);
    storage_.addToken(token);
    JSONWriter out;
    out.beginObject();
    writeDeviceToken(out, token, false);
    out.key("token").value(text);
    out.endObject();
    return out.take();
}

APIResult<std::string> Accounts::revokeToken(const Caller& caller, std::string_view tokenId) {
    // Scoped to the caller's account, so another account's token id answers 404.
    if (!storage_.deleteToken(caller.accountId, tokenId))
        return std::unexpected(APIError::notFound("There is no such token."));
    return emptyObject;
}

APIResult<std::string> Accounts::logout(const Caller& caller) {
    // The result is ignored: logging out twice still answers {}.
    storage_.deleteToken(caller.accountId, caller.tokenId);
    return emptyObject;
}

APIResult<Day> Accounts::today(const Caller& caller) {
    // An account that has been deleted since the token was checked answers 401.
    std::optional<StoredAccount> stored = storage_.accountById(caller.accountId);
    if (!stored)
        return std::unexpected(APIError::unauthorized());
    return dayIn(stored->timezone, clock_());
}

} // namespace quilm::server
