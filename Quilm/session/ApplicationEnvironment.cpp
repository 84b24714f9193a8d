/*
 * Builds the environment the running app gives the session: keychain credentials, the network
 * transport, one file-backed snapshot storage per account, a guess at the storage of the account
 * saved last for reading ahead, and the server address.
 */
#include "session/Session.h"

#include "API/NetworkTransport.h"
#include "Model/SnapshotStorage.h"

#include <filesystem>

namespace quilm {

SessionEnvironment applicationSessionEnvironment() {
    SessionEnvironment environment;
    environment.credentialStore = std::make_shared<KeychainCredentials>();
    environment.transport = std::make_shared<NetworkTransport>();
    environment.makeStorage =
        [](const Credentials& credentials) -> std::shared_ptr<SnapshotStorage> {
        auto storage = FileSnapshotStorage::forAccount(credentials.cacheName());
        // Returning null makes makeAccountStore fall back to in-memory storage.
        if (!storage)
            return nullptr;
        return std::make_shared<FileSnapshotStorage>(std::move(*storage));
    };
    environment.likelyStorage = []() -> std::optional<SessionEnvironment::NamedStorage> {
        const std::optional<std::string> name = FileSnapshotStorage::lastSavedAccount();
        if (!name)
            return std::nullopt;
        auto storage = FileSnapshotStorage::forAccount(*name);
        if (!storage)
            return std::nullopt;
        std::error_code unknown;
        // A failed size lookup is reported as 0 bytes, the value that means not known.
        const std::uintmax_t bytes = std::filesystem::file_size(storage->path(), unknown);
        return SessionEnvironment::NamedStorage{
            *name, std::make_shared<FileSnapshotStorage>(std::move(*storage)), unknown ? 0 : bytes};
    };
    const QString server = qEnvironmentVariable("QUILM_SERVER");
    // An unset or empty variable uses the built-in address.
    environment.defaultServerAddress =
        server.isEmpty() ? std::string(QUILM_DEFAULT_SERVER_ADDRESS) : server.toStdString();
    return environment;
}

} // namespace quilm
