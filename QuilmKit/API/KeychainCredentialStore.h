#pragma once

// Keeps one Credentials value in the desktop's keychain (the Secret Service: GNOME Keyring,
// KWallet), as one item with the attributes service and account = "default". The calls are
// synchronous.

#include "API/Credentials.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>

namespace quilm {

struct KeychainError {
    // The keychain's error code.
    std::int32_t status = 0;
    // The keychain's own wording, for the log; it never holds the stored secret.
    std::string text;

    friend bool operator==(const KeychainError& a, const KeychainError& b) {
        return a.status == b.status;
    }
};

class KeychainCredentialStore {
public:
    explicit KeychainCredentialStore(std::string service) : service_(std::move(service)) {}

    const std::string& service() const { return service_; }

    // The stored credentials; nothing when there is no item, the keychain refuses or is locked,
    // or the item does not read as credentials (it then stays where it is).
    std::optional<Credentials> load() const;

    // Replaces any earlier item. The old item is deleted first, so it is gone even when the new
    // one cannot be added.
    std::expected<void, KeychainError> save(const Credentials& credentials) const;

    // Deletes the item; a missing item or a failing keychain is no error.
    void remove() const;

private:
    std::string service_;
    std::string account_ = "default";
};

} // namespace quilm
