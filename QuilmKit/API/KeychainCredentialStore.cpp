#include "API/KeychainSchema.h" // first: see there

#include "API/KeychainCredentialStore.h"

#include <memory>

namespace quilm {

namespace {

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct SecretFree {
    void operator()(gchar* secret) const { secret_password_free(secret); }
};
using SecretPtr = std::unique_ptr<gchar, SecretFree>;

SecretSchema makeSchema(SecretSchemaFlags flags) {
    SecretSchema schema{};
    schema.name = "app.quilm.Credentials";
    schema.flags = flags;
    schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return schema; // the zeroed entry after them ends the list
}

} // namespace

const SecretSchema* credentialsSchema(SecretSchemaFlags flags) {
    static const SecretSchema byName = makeSchema(SECRET_SCHEMA_NONE);
    static const SecretSchema byAttributes = makeSchema(SECRET_SCHEMA_DONT_MATCH_NAME);
    return (flags & SECRET_SCHEMA_DONT_MATCH_NAME) ? &byAttributes : &byName;
}

std::optional<Credentials> KeychainCredentialStore::load() const {
    GError* rawError = nullptr;
    SecretPtr secret(secret_password_lookup_sync(credentialsSchema(), nullptr, &rawError, "service",
                                                 service_.c_str(), "account", account_.c_str(),
                                                 nullptr));
    ErrorPtr error(rawError);
    if (error || !secret)
        return std::nullopt;
    Decoded<Credentials> credentials = decodeJSON<Credentials>(secret.get());
    if (!credentials)
        return std::nullopt;
    return std::move(*credentials);
}

std::expected<void, KeychainError>
KeychainCredentialStore::save(const Credentials& credentials) const {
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
    secret_password_clear_sync(credentialsSchema(), nullptr, &rawError, "service", service_.c_str(),
                               "account", account_.c_str(), nullptr);
    ErrorPtr error(rawError);
}

} // namespace quilm
