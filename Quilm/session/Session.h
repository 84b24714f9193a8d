#pragma once

// The one object that knows whether the program is signed in. It restores the sign-in from the
// credential store, signs in or creates an account, keeps the credentials, builds the account's
// store, and lists and revokes devices. Lives on the main thread; every server call is a QCoro
// task whose failure comes back as a SignInError value.

#include "API/APIClient.h"
#include "API/Credentials.h"
#include "API/DeviceToken.h"
#include "API/HTTPTransport.h"
#include "Store/QuilmStore.h"
#include "session/CredentialStore.h"
#include "session/SignInError.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcSession)

namespace quilm {

class SnapshotStorage;

template <class T> using SignInResult = std::expected<T, SignInError>;

// What the session is built on; the app hands in the real ones, tests fakes.
struct SessionEnvironment {
    std::shared_ptr<CredentialStore> credentialStore;
    // Every client the session builds talks through this transport.
    std::shared_ptr<HTTPTransport> transport;
    // The snapshot storage of an account; nothing when its folder cannot be made (the session
    // then keeps the account in memory).
    std::function<std::shared_ptr<SnapshotStorage>(const Credentials&)> makeStorage;
    // The address used for every call made before sign-in.
    std::string defaultServerAddress;
    std::function<QTimeZone()> timeZone = [] { return QTimeZone::systemTimeZone(); };
    QuilmStore::Clock now = [] { return QDateTime::currentDateTimeUtc(); };
    // Sent with every sign-in.
    std::string deviceName = "Linux";
    // The store of an account made ahead of time on another thread, handed over once; null for
    // any other account and after the first call. When set, a stored sign-in leaves the session
    // restoring until finishRestoring().
    std::function<std::unique_ptr<QuilmStore>(const Credentials&)> takeStoreMadeAhead;
    // Where the stored sign-in's snapshot most likely is, before the keychain says whose it is:
    // an account's cache name and its storage (the app: the account saved last). The read-ahead
    // loads it while the keychain answers; nothing when there is no guess.
    struct NamedStorage {
        std::string cacheName;
        std::shared_ptr<SnapshotStorage> storage;
        // The size of what it holds, 0 when not known: what its decode will need.
        std::uintmax_t bytes = 0;
    };
    std::function<std::optional<NamedStorage>()> likelyStorage;
};

// The store of an account as the session makes it: its snapshot storage (in memory when none can
// be made) and the environment's clock and time zone. Callable from any thread; the store then
// belongs to that thread.
std::unique_ptr<QuilmStore> makeAccountStore(const SessionEnvironment& environment,
                                             const Credentials& credentials);

// The environment of the real app: the keychain, the shared network transport, snapshot files
// in the data folder, and the default address (QUILM_SERVER overrides the built-in one).
SessionEnvironment applicationSessionEnvironment();

class Session final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app makes the one session")
    Q_PROPERTY(quilm::QuilmStore* store READ store NOTIFY storeChanged)
    Q_PROPERTY(bool signedIn READ isSignedIn NOTIFY storeChanged)
    // A stored sign-in whose store is still being made: the account's view may be built, but it
    // has no store yet and must not be shown.
    Q_PROPERTY(bool restoring READ isRestoring NOTIFY storeChanged)
    // Empty until the server has told the account's e-mail.
    Q_PROPERTY(QString email READ emailText NOTIFY emailChanged)

public:
    // Restores the sign-in from the credential store, when it holds one.
    explicit Session(SessionEnvironment environment, QObject* parent = nullptr);
    ~Session() override;

    QuilmStore* store() const { return store_.get(); }
    bool isSignedIn() const { return store_ != nullptr; }
    bool isRestoring() const { return restoring_; }
    // Waits for the store of the stored sign-in and takes it in; nothing unless restoring.
    void finishRestoring();
    const std::optional<std::string>& email() const { return email_; }
    QString emailText() const { return email_ ? QString::fromStdString(*email_) : QString(); }
    const std::optional<Credentials>& credentials() const { return credentials_; }
    const SessionEnvironment& environment() const { return environment_; }

    QCoro::Task<SignInResult<Credentials>> enter(std::string email, std::string password,
                                                 bool create);
    SignInResult<void> persist(const Credentials& credentials);
    QCoro::Task<SignInResult<void>> signIn(std::string server, std::string token);
    static std::optional<QUrl> serverURL(std::string_view text);
    QCoro::Task<SignInResult<void>> forgotPassword(std::string email);
    QCoro::Task<SignInResult<void>> resetPassword(std::string code, std::string password);
    QCoro::Task<SignInResult<std::vector<DeviceToken>>> tokens();
    QCoro::Task<SignInResult<void>> revokeToken(DeviceToken token);
    // Returns at once: the logout goes out in the background, local state is cleared now.
    Q_INVOKABLE void signOut();
    QCoro::Task<SignInResult<void>> deleteAccount();

signals:
    // Every assignment of the store notifies, even of an equal value.
    void storeChanged();
    void emailChanged();

private:
    void adopt(const Credentials& credentials);
    void clearLocalState();
    void setEmail(std::optional<std::string> email);
    APIClient clientFor(const Credentials& credentials) const;
    // The background fetch of the account's e-mail, started by adopt().
    QCoro::Task<void> refreshEmail(APIClient client);
    // The IANA name of the device's time zone.
    std::string deviceTimeZone() const;

    SessionEnvironment environment_;
    // Deleted later, so that views still bound to a replaced store never see it vanish mid-event.
    std::unique_ptr<QuilmStore, void (*)(QuilmStore*)> store_;
    std::optional<std::string> email_;
    std::optional<Credentials> credentials_;
    // Counts sign-ins and sign-outs, so that a late e-mail reply of an earlier sign-in is dropped.
    std::uint64_t signInGeneration_ = 0;
    bool restoring_ = false;
};

} // namespace quilm
