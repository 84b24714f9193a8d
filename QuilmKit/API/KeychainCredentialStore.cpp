// libsecret first: GLib's headers use "signals" as a name, which Qt's headers define as a macro.
#include <libsecret/secret.h>

#include "API/KeychainCredentialStore.h"

#include <memory>

namespace quilm {

namespace {

const SecretSchema* credentialsSchema() {
    static const SecretSchema schema = {
        "app.quilm.Credentials",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SecretSchemaAttributeType(0)},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct SecretFree {
    void operator()(gchar* secret) const { secret_password_free(secret); }
};
using SecretPtr = std::unique_ptr<gchar, SecretFree>;

} // namespace

std::optional<Credentials> KeychainCredentialStore::load() const {
    GError* rawError = nullptr;
    SecretPtr secret(secret_password_lookup_sync(credentialsSchema(), nullptr, &rawError,
                                                 "service", service_.c_str(), "account",
                                                 account_.c_str(), nullptr));
    ErrorPtr error(rawError);
    if (error || !secret)
        return std::nullopt;
    Decoded<Credentials> credentials = decodeJSON<Credentials>(secret.get());
    if (!credentials)
        return std::nullopt;
    return std::move(*credentials);
}

std::expected<void, KeychainError> KeychainCredentialStore::save(
    const Credentials& credentials) const {
    // Credentials hold no numbers, so their encoding cannot fail.
    const std::string text = encodeJSON(credentials).value_or(std::string());

    remove();

    GError* rawError = nullptr;
    const std::string label = "Quilm sign-in (" + service_ + ")";
    const gboolean stored = secret_password_store_sync(
        credentialsSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(), nullptr,
        &rawError, "service", service_.c_str(), "account", account_.c_str(), nullptr);
    ErrorPtr error(rawError);
    if (stored && !error)
        return {};
    if (error)
        return std::unexpected(KeychainError{error->code, error->message ? error->message : ""});
    return std::unexpected(KeychainError{-1, "The keychain did not store the item."});
}

void KeychainCredentialStore::remove() const {
    GError* rawError = nullptr;
    secret_password_clear_sync(credentialsSchema(), nullptr, &rawError, "service",
                               service_.c_str(), "account", account_.c_str(), nullptr);
    ErrorPtr error(rawError);
}

} // namespace quilm
