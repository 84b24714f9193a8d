#pragma once

// Storage in one SQLite file (WAL). Each record is kept as its JSON form, written by the model's
// encoder, next to the few columns that queries need; a pull then sends the stored texts as they
// are. Writes take one process-wide lock, so they queue up here instead of in SQLite's busy wait.

#include "Database.h"
#include "Storage.h"

#include <filesystem>
#include <mutex>

namespace quilm::server {

class SQLiteStorage final : public Storage {
public:
    // Opens (or creates) the file and brings its schema up to date.
    explicit SQLiteStorage(const std::filesystem::path& file);

    std::optional<StoredAccount> accountById(std::string_view id) override;
    std::vector<StoredAccount> accountsByEmailKey(std::string_view emailKey) override;
    std::vector<std::vector<std::string>> sharedEmailKeys() override;
    bool createAccount(const StoredAccount& account, const StoredToken& firstToken) override;
    void setTimezone(std::string_view accountId, std::string_view timezone) override;
    bool deleteAccount(std::string_view accountId) override;

    void addToken(const StoredToken& token) override;
    std::optional<StoredToken> tokenByHash(std::string_view hash) override;
    void touchToken(std::string_view tokenId, std::string_view stamp, std::int64_t ms) override;
    std::vector<StoredToken> tokensOf(std::string_view accountId) override;
    bool deleteToken(std::string_view accountId, std::string_view tokenId) override;

    void addResetCode(std::string_view hash, std::string_view accountId, std::int64_t nowMs,
                      std::int64_t expiresMs) override;
    std::optional<std::string> resetCodeAccount(std::string_view hash, std::int64_t nowMs) override;
    bool resetPassword(std::string_view codeHash, std::int64_t nowMs,
                       std::string_view passwordHash) override;

    std::unique_ptr<RecordTransaction> records(std::string_view accountId, Access access) override;

    // The schema version this build writes.
    static int schemaVersion();

private:
    void migrate();
    // Gives addresses stored before keys were normalised their key.
    void keyAddresses();
    std::optional<StoredAccount> accountWhere(std::string_view sql, std::string_view value);

    ConnectionPool pool_;
    std::mutex writeMutex_;
};

} // namespace quilm::server
