#include "session/Session.h"

#include "Model/SnapshotStorage.h"

Q_LOGGING_CATEGORY(lcSession, "app.quilm.app.session")

namespace quilm {

namespace {

void deleteStoreLater(QuilmStore* store) {
    if (store)
        store->deleteLater();
}

} // namespace

Session::Session(SessionEnvironment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)), store_(nullptr, &deleteStoreLater) {
    if (environment_.credentialStore) {
        if (std::optional<Credentials> stored = environment_.credentialStore->load())
            adopt(*stored);
    }
}

Session::~Session() = default;

APIClient Session::clientFor(const Credentials& credentials) const {
    return APIClient(credentials.baseURL, credentials.token, environment_.transport);
}

void Session::adopt(const Credentials& credentials) {
    credentials_ = credentials;
    std::shared_ptr<SnapshotStorage> storage =
        environment_.makeStorage ? environment_.makeStorage(credentials) : nullptr;
    if (!storage)
        storage = std::make_shared<MemorySnapshotStorage>();
    store_.reset(new QuilmStore(clientFor(credentials), std::move(storage),
                                environment_.timeZone(), true, environment_.now));
    emit storeChanged();
}

void Session::clearLocalState() {
    if (store_)
        store_->eraseLocalData();
    if (environment_.credentialStore)
        environment_.credentialStore->remove();
    store_.reset();
    emit storeChanged();
    credentials_.reset();
    setEmail(std::nullopt);
}

void Session::setEmail(std::optional<std::string> email) {
    if (email == email_)
        return;
    email_ = std::move(email);
    emit emailChanged();
}

void Session::signOut() {
    clearLocalState();
}

} // namespace quilm
