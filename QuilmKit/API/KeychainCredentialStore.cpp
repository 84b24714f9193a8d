/*
 * Opens libsecret at run time on first use and keeps its four password functions in a
 * function-local static. It also builds the credentials schema, which has the attributes service
 * and account. load, save and remove each stop early when the library did not load, giving
 * nothing, an error or no action. Otherwise they call the synchronous Secret Service functions
 * with the schema and the store's service and account. Each GError and returned password goes into
 * a unique_ptr, so it is freed on every path.
 */
#include "API/KeychainSchema.h" // first: see there

#include "API/KeychainCredentialStore.h"

#include <dlfcn.h>

#include <memory>

namespace quilm {

namespace {

// libsecret brings GIO and half a dozen more libraries with it. Linked, they are loaded and
// relocated before main() on every start; opened here, they load on first use, which at start
// is the sign-in read-ahead's thread.
struct SecretFunctions {
    decltype(&secret_password_lookup_sync) lookup = nullptr;
    decltype(&secret_password_store_sync) store = nullptr;
    decltype(&secret_password_clear_sync) clear = nullptr;
    decltype(&secret_password_free) free = nullptr;

    // All four must resolve; a library missing any one counts as absent, so no call goes through a
    // null pointer.
    bool loaded() const { return lookup && store && clear && free; }
};

template <typename Function> void resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
}

const SecretFunctions& secret() {
    // A function-local static is set up once even when threads race to it, so the library is
    // opened only once.
    static const SecretFunctions functions = [] {
        SecretFunctions found;
        // Never closed: GLib's types cannot be unloaded.
        if (void* library = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL)) {
            resolve(library, "secret_password_lookup_sync", found.lookup);
            resolve(library, "secret_password_store_sync", found.store);
            resolve(library, "secret_password_clear_sync", found.clear);
            resolve(library, "secret_password_free", found.free);
        }
        return found;
    }();
    return functions;
}

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct SecretFree {
    // Calls through the loaded table; a SecretPtr is only made after loaded() has been checked.
    void operator()(gchar* password) const { secret().free(password); }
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
    // Both schemas are built once, and the pointer handed out stays valid for the life of the
    // process.
    static const SecretSchema byName = makeSchema(SECRET_SCHEMA_NONE);
    static const SecretSchema byAttributes = makeSchema(SECRET_SCHEMA_DONT_MATCH_NAME);
    return (flags & SECRET_SCHEMA_DONT_MATCH_NAME) ? &byAttributes : &byName;
}

std::optional<Credentials> KeychainCredentialStore::load() const {
    if (!secret().loaded())
        return std::nullopt;
    GError* rawError = nullptr;
    // The attribute name/value pairs form a variadic list that must end with nullptr; no
    // cancellable is passed.
    SecretPtr password(secret().lookup(credentialsSchema(), nullptr, &rawError, "service",
                                       service_.c_str(), "account", account_.c_str(), nullptr));
    // Ownership is taken after the call, so the error is freed even when a password also came
    // back.
    ErrorPtr error(rawError);
    if (error || !password)
        return std::nullopt;
    // An item that does not decode gives nothing and is not deleted.
    Decoded<Credentials> credentials = decodeJSON<Credentials>(password.get());
    if (!credentials)
        return std::nullopt;
    return std::move(*credentials);
}

std::expected<void, KeychainError>
KeychainCredentialStore::save(const Credentials& credentials) const {
    // Credentials hold no numbers, so their encoding cannot fail.
    const std::string text = encodeJSON(credentials).value_or(std::string());
    if (!secret().loaded())
        return std::unexpected(KeychainError{-1, "The keychain library could not be loaded."});

    // Deletion comes first and its outcome is ignored, so the old item is gone even if the store
    // below fails.
    remove();

    GError* rawError = nullptr;
    // For the service "api" the label reads "Quilm sign-in (api)".
    const std::string label = "Quilm sign-in (" + service_ + ")";
    const gboolean stored = secret().store(
        credentialsSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(), nullptr,
        &rawError, "service", service_.c_str(), "account", account_.c_str(), nullptr);
    ErrorPtr error(rawError);
    if (stored && !error)
        return {};
    if (error)
        return std::unexpected(KeychainError{error->code, error->message ? error->message : ""});
    // Covers a store that reports failure without setting a GError.
    return std::unexpected(KeychainError{-1, "The keychain did not store the item."});
}

void KeychainCredentialStore::remove() const {
    if (!secret().loaded())
        return;
    GError* rawError = nullptr;
    secret().clear(credentialsSchema(), nullptr, &rawError, "service", service_.c_str(), "account",
                   account_.c_str(), nullptr);
    // The error is taken only so that it is freed; remove reports nothing.
    ErrorPtr error(rawError);
}

} // namespace quilm
