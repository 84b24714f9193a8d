/*
 * Implements the session. The constructor restores a stored sign-in, adopt() installs credentials
 * together with a new store, and clearLocalState() removes both. Server calls are QCoro tasks that
 * turn APIError into SignInError. The calls that touch the session after awaiting hold a QPointer
 * and check it again. signInGeneration_ goes up on every adopt and every clear, which lets the
 * background e-mail fetch drop a reply that belongs to an earlier sign-in.
 */
#include "session/Session.h"

#include "Model/SnapshotStorage.h"

#include <algorithm>

Q_LOGGING_CATEGORY(lcSession, "app.quilm.app.session")

namespace quilm {

namespace {

void deleteStoreLater(QuilmStore* store) {
    // Serves as store_'s deleter. Qt deletes the store once control returns to the event loop, and
    // a null pointer is skipped.
    if (store)
        store->deleteLater();
}

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// White space and line breaks go from both ends; letter case stays.
std::string trimmed(std::string_view text) {
    // For example " Ab \t" becomes "Ab".
    return fromUtf8(text).trimmed().toStdString();
}

std::string describe(const KeychainError& error) {
    const std::string status = "status " + std::to_string(error.status);
    // Gives "status 5" when the text is empty, and "text (status 5)" otherwise.
    return error.text.empty() ? status : error.text + " (" + status + ")";
}

template <class T> SignInResult<T> failure(const APIError& error) {
    return std::unexpected(SignInError::from(error));
}

// What an operation reports when the session went away while it waited for the server; only
// happens while the app shuts down.
SignInError sessionGone() {
    return SignInError::refused({});
}

} // namespace

Session::Session(SessionEnvironment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)), store_(nullptr, &deleteStoreLater) {
    // Without a credential store the session starts signed out.
    if (environment_.credentialStore) {
        if (std::optional<Credentials> stored = environment_.credentialStore->load()) {
            // When a made-ahead store may be waiting, only the credentials are kept and adopt() is
            // put off until finishRestoring().
            if (environment_.takeStoreMadeAhead) {
                credentials_ = std::move(stored);
                restoring_ = true;
            } else {
                adopt(*stored);
            }
        }
    }
}

void Session::finishRestoring() {
    // exchange clears the flag and tells whether it was set. restoring_ is only true after the
    // constructor has stored credentials_, so the dereference always has a value.
    if (std::exchange(restoring_, false))
        adopt(*credentials_);
}

std::unique_ptr<QuilmStore> makeAccountStore(const SessionEnvironment& environment,
                                             const Credentials& credentials) {
    std::shared_ptr<SnapshotStorage> storage =
        environment.makeStorage ? environment.makeStorage(credentials) : nullptr;
    // When makeStorage is absent or gives null, the account's snapshot is kept in memory.
    if (!storage)
        storage = std::make_shared<MemorySnapshotStorage>();
    return std::make_unique<QuilmStore>(
        APIClient(credentials.baseURL, credentials.token, environment.transport),
        std::move(storage), environment.timeZone(), true, environment.now);
}

Session::~Session() = default;

APIClient Session::clientFor(const Credentials& credentials) const {
    return APIClient(credentials.baseURL, credentials.token, environment_.transport);
}

namespace {

// The names the tz database gives UTC; Linux reports "Etc/UTC".
bool isUTC(std::string_view zone) {
    static constexpr std::string_view names[] = {"UTC",           "Etc/UTC",   "Etc/UCT",  "UCT",
                                                 "Etc/Universal", "Universal", "Etc/Zulu", "Zulu"};
    // An exact, case-sensitive match against the list.
    return std::ranges::find(names, zone) != std::end(names);
}

} // namespace

std::string Session::deviceTimeZone() const {
    return environment_.timeZone().id().toStdString();
}

void Session::adopt(const Credentials& credentials) {
    // A direct adoption through persist() ends any pending restore, so a later finishRestoring()
    // does nothing.
    restoring_ = false;
    // Makes any e-mail fetch still running for the previous sign-in discard its reply.
    ++signInGeneration_;
    credentials_ = credentials;
    APIClient client = clientFor(credentials);
    std::unique_ptr<QuilmStore> store =
        environment_.takeStoreMadeAhead ? environment_.takeStoreMadeAhead(credentials) : nullptr;
    if (!store)
        store = makeAccountStore(environment_, credentials);
    // A store this replaces keeps its snapshot; it is deleted once the views have let go of it.
    store_.reset(store.release());
    emit storeChanged();
    // Not awaited: adopt() returns while the e-mail is still being fetched.
    refreshEmail(std::move(client));
}

QCoro::Task<void> Session::refreshEmail(APIClient client) {
    QPointer<Session> self(this);
    // Captured before the await. An adopt() or clearLocalState() in the meantime raises the
    // counter, and the check below then fails.
    const std::uint64_t generation = signInGeneration_;
    APIResult<Account> account = co_await client.me();
    // A reply for a sign-in that has since ended must not show its e-mail under another one.
    if (!self || self->signInGeneration_ != generation)
        co_return;
    // A failed fetch leaves the e-mail empty.
    self->setEmail(account ? account->email : std::nullopt);
}

void Session::clearLocalState() {
    // The stored account's store is taken first, so that its snapshot is erased with it.
    finishRestoring();
    // Raised before anything is removed, so an e-mail reply still on its way is dropped.
    ++signInGeneration_;
    if (store_)
        store_->eraseLocalData();
    if (environment_.credentialStore)
        environment_.credentialStore->remove();
    store_.reset();
    emit storeChanged();
    // Once this is cleared, tokens(), revokeToken() and deleteAccount() see no account and return
    // at once.
    credentials_.reset();
    setEmail(std::nullopt);
}

void Session::setEmail(std::optional<std::string> email) {
    // Notifies only on a real change.
    if (email == email_)
        return;
    email_ = std::move(email);
    emit emailChanged();
}

std::optional<QUrl> Session::serverURL(std::string_view text) {
    QString address = fromUtf8(text).trimmed();
    // Blank or whitespace-only text is refused.
    if (address.isEmpty())
        return std::nullopt;
    if (!address.contains(u"://")) {
        const bool local = address.startsWith(u"localhost") || address.startsWith(u"127.0.0.1");
        address.prepend(local ? u"http://" : u"https://");
    }
    while (address.endsWith(u'/'))
        address.chop(1);
    QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QCoro::Task<SignInResult<Credentials>> Session::enter(std::string email, std::string password,
                                                      bool create) {
    // Password sign-in, sign-up and the reset calls always use the default address, never one
    // typed by the user.
    const std::optional<QUrl> base = serverURL(environment_.defaultServerAddress);
    if (!base)
        co_return std::unexpected(SignInError::badAddress());
    // The e-mail is trimmed, while the password is sent exactly as typed.
    APIClient::Entry entry{trimmed(email), std::move(password), create, deviceTimeZone(),
                           environment_.deviceName};
    const APIResult<SignedIn> reply =
        co_await APIClient::enter(std::move(entry), *base, environment_.transport);
    if (!reply)
        co_return failure<Credentials>(reply.error());
    // The reply's e-mail is not used: the account's e-mail comes from the background fetch.
    co_return Credentials{*base, reply->token, reply->accountID};
}

SignInResult<void> Session::persist(const Credentials& credentials) {
    if (environment_.credentialStore) {
        std::expected<void, KeychainError> saved = environment_.credentialStore->save(credentials);
        if (!saved) {
            qCCritical(lcSession, "Keychain save failed: %s", describe(saved.error()).c_str());
            return std::unexpected(SignInError::keychain());
        }
    }
    adopt(credentials);
    return {};
}

QCoro::Task<SignInResult<void>> Session::signIn(std::string server, std::string token) {
    const std::optional<QUrl> base = serverURL(server);
    if (!base)
        co_return std::unexpected(SignInError::badAddress());
    // The token is trimmed. The account id stays unknown until the server names the account.
    Credentials credentials{*base, trimmed(token), std::nullopt};
    const APIClient client = clientFor(credentials);
    const std::string zone = deviceTimeZone();
    QPointer<Session> self(this);

    const APIResult<Account> account = co_await client.me();
    if (!account) {
        // A rejected token gets its own message; every other failure is mapped the general way.
        if (account.error().isUnauthorized())
            co_return std::unexpected(
                SignInError::refused("That token was not accepted. Check it and try again."));
        co_return failure<void>(account.error());
    }
    credentials.accountID = account->id;
    // An account still on the server's default zone (under any of UTC's names) takes the
    // device's; a failure is harmless.
    if (isUTC(account->timezone) && !isUTC(zone))
        (void)co_await client.updateMe(zone);
    // Checked only after both awaits are done, before the session is touched.
    if (!self)
        co_return std::unexpected(sessionGone());
    // The keychain save can still fail here, and in that case nothing is adopted.
    co_return self->persist(credentials);
}

QCoro::Task<SignInResult<void>> Session::forgotPassword(std::string email) {
    const std::optional<QUrl> base = serverURL(environment_.defaultServerAddress);
    if (!base)
        co_return std::unexpected(SignInError::badAddress());
    const APIResult<void> reply =
        co_await APIClient::forgotPassword(*base, trimmed(email), environment_.transport);
    if (!reply)
        co_return failure<void>(reply.error());
    co_return {};
}

QCoro::Task<SignInResult<void>> Session::resetPassword(std::string code, std::string password) {
    const std::optional<QUrl> base = serverURL(environment_.defaultServerAddress);
    if (!base)
        co_return std::unexpected(SignInError::badAddress());
    const APIResult<void> reply = co_await APIClient::resetPassword(
        *base, trimmed(code), std::move(password), environment_.transport);
    if (!reply)
        co_return failure<void>(reply.error());
    co_return {};
}

QCoro::Task<SignInResult<std::vector<DeviceToken>>> Session::tokens() {
    // Signed out gives an empty list, not an error.
    if (!credentials_)
        co_return std::vector<DeviceToken>{};
    const APIClient client = clientFor(*credentials_);
    APIResult<std::vector<DeviceToken>> reply = co_await client.tokens();
    if (!reply)
        co_return failure<std::vector<DeviceToken>>(reply.error());
    co_return std::move(*reply);
}

QCoro::Task<SignInResult<void>> Session::revokeToken(DeviceToken token) {
    // Signed out means there is nothing to revoke, and that is reported as success.
    if (!credentials_)
        co_return {};
    const APIClient client = clientFor(*credentials_);
    const APIResult<void> reply = co_await client.revokeToken(std::move(token.id));
    if (!reply)
        co_return failure<void>(reply.error());
    co_return {};
}

void Session::signOut() {
    if (credentials_) {
        // Sent in the background and never awaited: a sign-out works offline too.
        [](APIClient client) -> QCoro::Task<void> {
            (void)co_await client.logout();
        }(clientFor(*credentials_));
    }
    // Runs right after the logout has started. The client is a by-value coroutine parameter, so
    // the coroutine frame holds its own copy after the credentials here are cleared.
    clearLocalState();
}

QCoro::Task<SignInResult<void>> Session::deleteAccount() {
    // Signed out is reported as success.
    if (!credentials_)
        co_return {};
    // Kept so it can be compared with the credentials after the server answers.
    const Credentials deleted = *credentials_;
    const APIClient client = clientFor(deleted);
    QPointer<Session> self(this);
    const APIResult<void> reply = co_await client.deleteAccount();
    // On failure the session stays signed in and keeps its local data.
    if (!reply)
        co_return failure<void>(reply.error());
    // Only the account that was deleted is forgotten, should another have signed in meanwhile.
    if (self && self->credentials_ == deleted)
        self->clearLocalState();
    co_return {};
}

} // namespace quilm
