#pragma once

// Where the session keeps its one sign-in between launches. The app uses the desktop keychain;
// tests hand in a store of their own.

#include "API/Credentials.h"
#include "API/KeychainCredentialStore.h"

#include <expected>
#include <optional>

namespace quilm {

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // Nothing when there is no item or it does not read as credentials.
    virtual std::optional<Credentials> load() const = 0;
    virtual std::expected<void, KeychainError> save(const Credentials& credentials) const = 0;
    // A missing item or a failing keychain is no error.
    virtual void remove() const = 0;
};

// The keychain item of service "app.quilm.app", account "default".
class KeychainCredentials final : public CredentialStore {
public:
    KeychainCredentials();
    std::optional<Credentials> load() const override { return keychain_.load(); }
    std::expected<void, KeychainError> save(const Credentials& credentials) const override {
        return keychain_.save(credentials);
    }
    void remove() const override { keychain_.remove(); }

private:
    KeychainCredentialStore keychain_;
};

} // namespace quilm
