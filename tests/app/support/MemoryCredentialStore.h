#pragma once

// A credential store in memory for tests, with a switch that makes saving fail like a locked
// keychain.

#include "session/CredentialStore.h"

#include <optional>

namespace quilm::test {

class MemoryCredentialStore final : public CredentialStore {
public:
    explicit MemoryCredentialStore(std::optional<Credentials> stored = std::nullopt)
        : stored_(std::move(stored)) {}

    std::optional<Credentials> load() const override { return stored_; }
    std::expected<void, KeychainError> save(const Credentials& credentials) const override {
        if (failSaves)
            return std::unexpected(KeychainError{-25308, "User interaction is not allowed."});
        stored_ = credentials;
        return {};
    }
    void remove() const override { stored_.reset(); }

    const std::optional<Credentials>& stored() const { return stored_; }
    bool failSaves = false;

private:
    mutable std::optional<Credentials> stored_;
};

} // namespace quilm::test
