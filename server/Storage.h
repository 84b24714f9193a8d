#pragma once

// What the services need from a database. SQLiteStorage is the one backend today; the interface
// speaks in accounts, tokens, codes and model records, never in SQL, so that another database
// (PostgreSQL) can follow without touching the services.

#include "Model/Records.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quilm::server {

enum class TokenKind { session, api };

struct StoredAccount {
    std::string id;
    std::string email;    // as given, trimmed
    std::string emailKey; // emailKey() of the address: what sign-ins are matched on
    std::optional<std::string> name;
    std::string passwordHash;
    std::string timezone;
    bool emailVerified = false;
    std::string createdAt;
};

struct StoredToken {
    std::string id;
    std::string accountId;
    std::string hash; // secretHash() of the bearer text; the text itself is never stored
    std::string name;
    TokenKind kind = TokenKind::session;
    std::string createdAt;
    std::optional<std::string> lastUsedAt;
    std::int64_t lastUsedMs = 0; // for the idle life of session tokens
};

enum class RecordKind { task, project, area, heading };

// Tasks hang on a project, an area or a heading through these fields.
enum class TaskLink { project, area, heading };

// One transaction over one account's records. Nothing is kept unless commit() runs. Purged
// records are found by id (a retried create must see them) but never by the queries.
class RecordTransaction {
public:
    virtual ~RecordTransaction() = default;

    // The account's revision counter and the oldest "since" a delta can still answer.
    virtual std::int64_t rev() = 0;
    virtual std::int64_t oldestSince() = 0;
    virtual void setRev(std::int64_t rev) = 0;
    virtual void setOldestSince(std::int64_t since) = 0;
    // The bytes of the account's stored record texts, this transaction's writes included.
    virtual std::int64_t storedBytes() = 0;

    virtual std::optional<QuilmTask> task(std::string_view id) = 0;
    virtual std::optional<Project> project(std::string_view id) = 0;
    virtual std::optional<Area> area(std::string_view id) = 0;
    virtual std::optional<Heading> heading(std::string_view id) = 0;

    // Inserts or replaces the record under its id.
    virtual void put(const QuilmTask& task) = 0;
    virtual void put(const Project& project) = 0;
    virtual void put(const Area& area) = 0;
    virtual void put(const Heading& heading) = 0;

    virtual std::vector<QuilmTask> tasksLinkedTo(TaskLink link, std::string_view id) = 0;
    virtual std::vector<Project> projectsInArea(std::string_view areaId) = 0;
    virtual std::vector<QuilmTask> trashedTasks() = 0;
    virtual std::vector<Project> trashedProjects() = 0;
    // Every task that is not purged, one at a time: a key that finds it again in this
    // transaction, and its stored JSON form (valid during the call).
    virtual void
    eachTask(const std::function<void(std::int64_t key, std::string_view json)>& visit) = 0;
    // Appends the stored JSON form of the task with that key.
    virtual void appendTask(std::int64_t key, std::string& out) = 0;

    // Forgets purged tasks and projects whose purge stamp (updatedAt) is older than `stamp`;
    // gives the highest revision forgotten, 0 when none.
    virtual std::int64_t forgetPurgedBefore(std::string_view stamp) = 0;

    // The stored JSON forms of one kind, read a few at a time. Without `since`: every record
    // that is not purged, leaving out trashed areas and headings. With it: every record whose
    // rev is above it.
    class JSONRows {
    public:
        virtual ~JSONRows() = default;
        // Appends the next forms, comma-separated, until `out` holds `bytes` or more or the
        // rows end; false once they have ended.
        virtual bool append(std::string& out, std::size_t bytes) = 0;
    };
    // The rows stay readable while this transaction is open.
    virtual std::unique_ptr<JSONRows> json(RecordKind kind, std::optional<std::int64_t> since) = 0;

    virtual void commit() = 0;
};

class Storage {
public:
    virtual ~Storage() = default;

    virtual std::optional<StoredAccount> accountById(std::string_view id) = 0;
    // Every account whose address has this key, oldest first. Accounts made before addresses
    // were normalised may share one; all of them are kept.
    virtual std::vector<StoredAccount> accountsByEmailKey(std::string_view emailKey) = 0;
    // The groups of accounts that share an address key, as account ids.
    virtual std::vector<std::vector<std::string>> sharedEmailKeys() = 0;
    // Stores the account together with its first token; false when the e-mail is taken.
    virtual bool createAccount(const StoredAccount& account, const StoredToken& firstToken) = 0;
    virtual void setTimezone(std::string_view accountId, std::string_view timezone) = 0;
    // The account with every record, token and code of it, overwritten on disk; false when a
    // reader kept the log from being emptied, so that old pages stay there until later.
    virtual bool deleteAccount(std::string_view accountId) = 0;

    virtual void addToken(const StoredToken& token) = 0;
    virtual std::optional<StoredToken> tokenByHash(std::string_view hash) = 0;
    virtual void touchToken(std::string_view tokenId, std::string_view stamp, std::int64_t ms) = 0;
    virtual std::vector<StoredToken> tokensOf(std::string_view accountId) = 0;
    // False when the account has no token with that id.
    virtual bool deleteToken(std::string_view accountId, std::string_view tokenId) = 0;

    // Also forgets every code that has expired by `nowMs`.
    virtual void addResetCode(std::string_view hash, std::string_view accountId, std::int64_t nowMs,
                              std::int64_t expiresMs) = 0;
    // The account of a code that is still valid at `nowMs`, or nothing.
    virtual std::optional<std::string> resetCodeAccount(std::string_view hash,
                                                        std::int64_t nowMs) = 0;
    // Spends the code at once with everything it does: the new password, the e-mail counted as
    // verified, every token and every other code of the account gone. False when the code was
    // spent or expired meanwhile.
    virtual bool resetPassword(std::string_view codeHash, std::int64_t nowMs,
                               std::string_view passwordHash) = 0;

    enum class Access { read, write };
    virtual std::unique_ptr<RecordTransaction> records(std::string_view accountId,
                                                       Access access) = 0;
};

} // namespace quilm::server
