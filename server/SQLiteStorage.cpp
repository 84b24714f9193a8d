/*
 * Keeps accounts, tokens, reset codes and four kinds of records in one SQLite database. The
 * constructor brings the schema up to date one migration at a time and then fills in missing email
 * keys. Account and token methods each lease a pooled connection, and those that write hold
 * writeMutex_. records() hands out a SQLiteRecords object that owns a lease, an open transaction
 * and, for writes, the lock, until it is destroyed. Records are stored as JSON text in body, with
 * a few fields copied into columns for indexes and filters.
 */
#include "SQLiteStorage.h"

#include "EmailKey.h"

#include "Model/JSON.h"

#include <array>
#include <string>
#include <vector>

namespace quilm::server {

namespace {

// The schema steps that are SQL alone; migrations() lists them all.
constexpr std::array<const char*, 2> sqlMigrations = {
    R"sql(
CREATE TABLE accounts (
    id TEXT PRIMARY KEY,
    email TEXT NOT NULL,
    email_key TEXT NOT NULL UNIQUE,
    name TEXT,
    password_hash TEXT NOT NULL,
    timezone TEXT NOT NULL,
    email_verified INTEGER NOT NULL DEFAULT 0,
    rev INTEGER NOT NULL DEFAULT 0,
    oldest_since INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL
);
CREATE TABLE tokens (
    id TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    hash TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('session', 'api')),
    created_at TEXT NOT NULL,
    last_used_at TEXT,
    last_used_ms INTEGER NOT NULL
);
CREATE INDEX tokens_by_account ON tokens(account_id);
CREATE TABLE reset_codes (
    hash TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    expires_ms INTEGER NOT NULL
);
CREATE INDEX reset_codes_by_account ON reset_codes(account_id);
CREATE TABLE tasks (
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    id TEXT NOT NULL,
    rev INTEGER NOT NULL,
    project_id TEXT,
    area_id TEXT,
    heading_id TEXT,
    deleted INTEGER NOT NULL,
    purged INTEGER NOT NULL,
    updated_at TEXT NOT NULL,
    body TEXT NOT NULL,
    UNIQUE (account_id, id)
);
CREATE INDEX tasks_by_rev ON tasks(account_id, rev);
CREATE INDEX tasks_by_project ON tasks(account_id, project_id) WHERE project_id IS NOT NULL;
CREATE INDEX tasks_by_area ON tasks(account_id, area_id) WHERE area_id IS NOT NULL;
CREATE INDEX tasks_by_heading ON tasks(account_id, heading_id) WHERE heading_id IS NOT NULL;
CREATE INDEX tasks_in_trash ON tasks(account_id) WHERE deleted = 1 AND purged = 0;
CREATE TABLE projects (
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    id TEXT NOT NULL,
    rev INTEGER NOT NULL,
    area_id TEXT,
    deleted INTEGER NOT NULL,
    purged INTEGER NOT NULL,
    updated_at TEXT NOT NULL,
    body TEXT NOT NULL,
    UNIQUE (account_id, id)
);
CREATE INDEX projects_by_rev ON projects(account_id, rev);
CREATE INDEX projects_by_area ON projects(account_id, area_id) WHERE area_id IS NOT NULL;
CREATE TABLE areas (
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    id TEXT NOT NULL,
    rev INTEGER NOT NULL,
    deleted INTEGER NOT NULL,
    body TEXT NOT NULL,
    UNIQUE (account_id, id)
);
CREATE INDEX areas_by_rev ON areas(account_id, rev);
CREATE TABLE headings (
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    id TEXT NOT NULL,
    rev INTEGER NOT NULL,
    deleted INTEGER NOT NULL,
    body TEXT NOT NULL,
    UNIQUE (account_id, id)
);
CREATE INDEX headings_by_rev ON headings(account_id, rev);
)sql",
    // email_key is the address case-folded, as it was matched before; email_norm is emailKey(),
    // filled in by the server at start for the accounts that lack it. Not unique: older
    // accounts may share one.
    R"sql(
ALTER TABLE accounts ADD COLUMN email_norm TEXT;
CREATE INDEX accounts_by_email_norm ON accounts(email_norm);
)sql",
};

// stored_bytes: the bytes of the account's record texts, for its quota, kept by triggers on
// the four record tables.
std::string storedBytesMigration() {
    // Builds one SQL step: it adds the column, fills it once by summing each account's existing
    // bodies, and creates three triggers per table that keep it current on insert, on a body
    // update and on delete.
    constexpr std::array<const char*, 4> tables = {"tasks", "projects", "areas", "headings"};
    // Casting the body to BLOB makes length() count bytes rather than characters.
    const auto bytes = [](const char* row) {
        return std::string("length(CAST(") + row + ".body AS BLOB))";
    };
    std::string sql = "ALTER TABLE accounts ADD COLUMN stored_bytes INTEGER NOT NULL DEFAULT 0;\n"
                      "UPDATE accounts SET stored_bytes = 0";
    // In the fill, bytes(table) names the table itself, so each subquery is correlated with the
    // accounts row being updated.
    for (const char* table : tables)
        sql += std::string(" + (SELECT COALESCE(SUM(") + bytes(table) + "), 0) FROM " + table +
               " WHERE account_id = accounts.id)";
    sql += ";\n";
    // For tasks, the first trigger reads: CREATE TRIGGER tasks_bytes_in AFTER INSERT ON tasks
    // BEGIN UPDATE accounts SET stored_bytes = stored_bytes + length(CAST(NEW.body AS BLOB)) WHERE
    // id = NEW.account_id; END;
    for (const std::string table : tables) {
        const std::string update = " BEGIN UPDATE accounts SET stored_bytes = stored_bytes";
        sql += "CREATE TRIGGER " + table + "_bytes_in AFTER INSERT ON " + table + update + " + " +
               bytes("NEW") + " WHERE id = NEW.account_id; END;\n";
        // A body change adds the difference: a 120-byte body replaced by a 150-byte one raises the
        // count by 30.
        sql += "CREATE TRIGGER " + table + "_bytes_changed AFTER UPDATE OF body ON " + table +
               update + " + " + bytes("NEW") + " - " + bytes("OLD") +
               " WHERE id = NEW.account_id; END;\n";
        sql += "CREATE TRIGGER " + table + "_bytes_out AFTER DELETE ON " + table + update + " - " +
               bytes("OLD") + " WHERE id = OLD.account_id; END;\n";
    }
    return sql;
}

// Migration i takes the schema from version i to i + 1 (PRAGMA user_version).
const std::vector<std::string>& migrations() {
    // Built once, on first use. The SQL-only steps come first, so the stored_bytes step is
    // migration 2 and schemaVersion() is 3.
    static const std::vector<std::string> all = [] {
        std::vector<std::string> steps(sqlMigrations.begin(), sqlMigrations.end());
        steps.push_back(storedBytesMigration());
        return steps;
    }();
    return all;
}

const char* kindText(TokenKind kind) {
    return kind == TokenKind::api ? "api" : "session";
}

// Column order follows accountColumns; emailKey is filled from email_norm, not from email_key.
StoredAccount readAccount(const Query& q) {
    StoredAccount account;
    account.id = q.text(0);
    account.email = q.text(1);
    account.emailKey = q.text(2);
    account.name = q.optionalText(3);
    account.passwordHash = q.text(4);
    account.timezone = q.text(5);
    account.emailVerified = q.integer(6) != 0;
    account.createdAt = q.text(7);
    return account;
}

constexpr std::string_view accountColumns =
    "SELECT id, email, email_norm, name, password_hash, timezone, email_verified, created_at "
    "FROM accounts WHERE ";

// Any kind text but "api" reads as a session token; the table's CHECK allows only these two.
StoredToken readToken(const Query& q) {
    StoredToken token;
    token.id = q.text(0);
    token.accountId = q.text(1);
    token.hash = q.text(2);
    token.name = q.text(3);
    token.kind = q.textView(4) == "api" ? TokenKind::api : TokenKind::session;
    token.createdAt = q.text(5);
    token.lastUsedAt = q.optionalText(6);
    token.lastUsedMs = q.integer(7);
    return token;
}

constexpr std::string_view tokenColumns =
    "SELECT id, account_id, hash, name, kind, created_at, last_used_at, last_used_ms FROM tokens ";

void insertToken(Connection& db, const StoredToken& token) {
    db.query("INSERT INTO tokens (id, account_id, hash, name, kind, created_at, last_used_at, "
             "last_used_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
        .with(token.id, token.accountId, token.hash, token.name, kindText(token.kind),
              token.createdAt, token.lastUsedAt, token.lastUsedMs)
        .run();
}

// A body that no longer decodes is reported as a storage error, not as a bad request.
template <class R> R decodeStored(std::string_view body) {
    Decoded<R> record = decodeJSON<R>(body);
    if (!record)
        throw SQLiteError("a stored record does not read back: " + record.error().message);
    return std::move(*record);
}

template <class R> std::string encodeStored(const R& record) {
    auto body = encodeJSON(record);
    if (!body)
        throw SQLiteError("a record cannot be stored: " + body.error().message);
    return std::move(*body);
}

// Per kind: its table and how its query columns are filled.
template <class R> struct Table;

// Besides the JSON body, the ids a task links to and its deleted and purged flags are copied into
// columns, so that the partial indexes and the list queries can filter without decoding. The
// upsert keeps one row per account and id.
template <> struct Table<QuilmTask> {
    static constexpr std::string_view find =
        "SELECT body FROM tasks WHERE account_id = ?1 AND id = ?2";
    static void put(Connection& db, std::string_view account, const QuilmTask& t) {
        db.query(
              "INSERT INTO tasks (account_id, id, rev, project_id, area_id, heading_id, deleted, "
              "purged, updated_at, body) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) "
              "ON CONFLICT (account_id, id) DO UPDATE SET rev = excluded.rev, "
              "project_id = excluded.project_id, area_id = excluded.area_id, "
              "heading_id = excluded.heading_id, deleted = excluded.deleted, "
              "purged = excluded.purged, updated_at = excluded.updated_at, body = excluded.body")
            .with(account, t.id, t.rev, t.projectId, t.areaId, t.headingId, t.deletedAt.has_value(),
                  t.purged.wrappedValue, t.updatedAt, encodeStored(t))
            .run();
    }
};

template <> struct Table<Project> {
    static constexpr std::string_view find =
        "SELECT body FROM projects WHERE account_id = ?1 AND id = ?2";
    static void put(Connection& db, std::string_view account, const Project& p) {
        db.query("INSERT INTO projects (account_id, id, rev, area_id, deleted, purged, updated_at, "
                 "body) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
                 "ON CONFLICT (account_id, id) DO UPDATE SET rev = excluded.rev, "
                 "area_id = excluded.area_id, deleted = excluded.deleted, "
                 "purged = excluded.purged, updated_at = excluded.updated_at, body = excluded.body")
            .with(account, p.id, p.rev, p.areaId, p.deletedAt.has_value(), p.purged.wrappedValue,
                  p.updatedAt, encodeStored(p))
            .run();
    }
};

// Areas and headings need no query columns besides "deleted".
template <class R>
void putPlain(Connection& db, std::string_view table, std::string_view account, const R& record) {
    // The table name is spliced into the SQL, so only the literal names passed by Table<Area> and
    // Table<Heading> reach it.
    db.query("INSERT INTO " + std::string(table) +
             " (account_id, id, rev, deleted, body) VALUES (?1, ?2, ?3, ?4, ?5) "
             "ON CONFLICT (account_id, id) DO UPDATE SET rev = excluded.rev, "
             "deleted = excluded.deleted, body = excluded.body")
        .with(account, record.id, record.rev, record.deletedAt.has_value(), encodeStored(record))
        .run();
}

template <> struct Table<Area> {
    static constexpr std::string_view find =
        "SELECT body FROM areas WHERE account_id = ?1 AND id = ?2";
    static void put(Connection& db, std::string_view account, const Area& a) {
        putPlain(db, "areas", account, a);
    }
};

template <> struct Table<Heading> {
    static constexpr std::string_view find =
        "SELECT body FROM headings WHERE account_id = ?1 AND id = ?2";
    static void put(Connection& db, std::string_view account, const Heading& h) {
        putPlain(db, "headings", account, h);
    }
};

// One statement stepped a little at a time.
struct Rows final : RecordTransaction::JSONRows {
    explicit Rows(Query* started) : query(started) {}

    // Appends rows, comma separated, until out reaches bytes or the statement runs out, and
    // returns false once there are no more rows. out may pass bytes by up to one row: with bytes
    // 4096 and rows of 3000, two rows are appended, for 6001 bytes. first persists across calls,
    // so later calls continue the same list.
    bool append(std::string& out, std::size_t bytes) override {
        while (out.size() < bytes) {
            if (!query->step())
                return false;
            if (!first)
                out.push_back(',');
            first = false;
            out.append(query->textView(0));
        }
        return true;
    }

    std::unique_ptr<Query> query;
    bool first = true;
};

class SQLiteRecords final : public RecordTransaction {
public:
    // lock_ is empty for reads. Members are initialized in declaration order, so lease_ exists
    // before transaction_ begins on its connection.
    SQLiteRecords(ConnectionPool::Lease lease, std::string accountId,
                  std::unique_lock<std::mutex> lock, Transaction::Mode mode)
        : lock_(std::move(lock)), lease_(std::move(lease)), transaction_(*lease_, mode),
          accountId_(std::move(accountId)) {}

    std::int64_t rev() override { return counter("SELECT rev FROM accounts WHERE id = ?1"); }
    std::int64_t storedBytes() override {
        return counter("SELECT stored_bytes FROM accounts WHERE id = ?1");
    }
    std::int64_t oldestSince() override {
        return counter("SELECT oldest_since FROM accounts WHERE id = ?1");
    }
    void setRev(std::int64_t rev) override {
        db().query("UPDATE accounts SET rev = ?2 WHERE id = ?1").with(accountId_, rev).run();
    }
    void setOldestSince(std::int64_t since) override {
        db().query("UPDATE accounts SET oldest_since = ?2 WHERE id = ?1")
            .with(accountId_, since)
            .run();
    }

    std::optional<QuilmTask> task(std::string_view id) override { return find<QuilmTask>(id); }
    std::optional<Project> project(std::string_view id) override { return find<Project>(id); }
    std::optional<Area> area(std::string_view id) override { return find<Area>(id); }
    std::optional<Heading> heading(std::string_view id) override { return find<Heading>(id); }

    void put(const QuilmTask& task) override { Table<QuilmTask>::put(db(), accountId_, task); }
    void put(const Project& project) override { Table<Project>::put(db(), accountId_, project); }
    void put(const Area& area) override { Table<Area>::put(db(), accountId_, area); }
    void put(const Heading& heading) override { Table<Heading>::put(db(), accountId_, heading); }

    // Trashed records are included; only purged ones are left out.
    std::vector<QuilmTask> tasksLinkedTo(TaskLink link, std::string_view id) override {
        switch (link) {
        case TaskLink::project:
            return list<QuilmTask>("SELECT body FROM tasks WHERE account_id = ?1 AND "
                                   "project_id = ?2 AND purged = 0",
                                   id);
        case TaskLink::area:
            return list<QuilmTask>(
                "SELECT body FROM tasks WHERE account_id = ?1 AND area_id = ?2 AND purged = 0", id);
        case TaskLink::heading:
            return list<QuilmTask>("SELECT body FROM tasks WHERE account_id = ?1 AND "
                                   "heading_id = ?2 AND purged = 0",
                                   id);
        }
        // Reached only for a value outside the three links.
        return {};
    }
    std::vector<Project> projectsInArea(std::string_view areaId) override {
        return list<Project>(
            "SELECT body FROM projects WHERE account_id = ?1 AND area_id = ?2 AND purged = 0",
            areaId);
    }
    std::vector<QuilmTask> trashedTasks() override {
        return list<QuilmTask>(
            "SELECT body FROM tasks WHERE account_id = ?1 AND deleted = 1 AND purged = 0");
    }
    std::vector<Project> trashedProjects() override {
        return list<Project>(
            "SELECT body FROM projects WHERE account_id = ?1 AND deleted = 1 AND purged = 0");
    }

    // The key handed to visit is the row's rowid, which appendTask() accepts to fetch the same
    // body later in this transaction. The account check there keeps a key from another account
    // from matching.
    void
    eachTask(const std::function<void(std::int64_t key, std::string_view json)>& visit) override {
        Query q = db().query("SELECT rowid, body FROM tasks WHERE account_id = ?1 AND purged = 0");
        q.with(accountId_);
        while (q.step())
            visit(q.integer(0), q.textView(1));
    }
    void appendTask(std::int64_t key, std::string& out) override {
        Query q = db().query("SELECT body FROM tasks WHERE rowid = ?1 AND account_id = ?2");
        q.with(key, accountId_);
        if (q.step())
            out.append(q.textView(0));
    }

    // For tasks and projects, drops the purged rows last updated before stamp and returns the
    // highest rev among them, or 0 when there are none. For example, revs 5 and 9 in tasks and 7
    // in projects give 9. The MAX is read before the DELETE under the same condition, so it covers
    // exactly the rows removed. updated_at is compared as text, so stamp must be in a form whose
    // text order is time order. The delete triggers subtract the rows' bytes from stored_bytes.
    std::int64_t forgetPurgedBefore(std::string_view stamp) override {
        std::int64_t highest = 0;
        for (std::string_view table : {"tasks", "projects"}) {
            const std::string where =
                std::string(table) + " WHERE account_id = ?1 AND purged = 1 AND updated_at < ?2";
            {
                Query q = db().query("SELECT MAX(rev) FROM " + where);
                q.with(accountId_, stamp);
                if (q.step() && !q.isNull(0))
                    highest = std::max(highest, q.integer(0));
            }
            db().query("DELETE FROM " + where).with(accountId_, stamp).run();
        }
        return highest;
    }

    // With since, every row with a newer rev is sent, deleted and purged ones too. Without it, the
    // current state is sent: tasks and projects that are not purged, and areas and headings that
    // are not deleted. RecordKind's numeric value indexes tables, so its enumerators must map in
    // this order.
    std::unique_ptr<JSONRows> json(RecordKind kind, std::optional<std::int64_t> since) override {
        static constexpr std::array<std::string_view, 4> tables = {"tasks", "projects", "areas",
                                                                   "headings"};
        const std::string_view table = tables[static_cast<std::size_t>(kind)];
        std::string sql = "SELECT body FROM " + std::string(table) + " WHERE account_id = ?1 AND ";
        if (since)
            sql += "rev > ?2";
        else if (kind == RecordKind::task || kind == RecordKind::project)
            sql += "purged = 0";
        else
            sql += "deleted = 0";
        // The Query moves to the heap so that Rows owns it past this call; parameters are bound by
        // position because their number depends on since.
        auto rows = std::make_unique<Rows>(new Query(db().query(sql)));
        rows->query->bind(1, accountId_);
        if (since)
            rows->query->bind(2, *since);
        return rows;
    }

    void commit() override { transaction_.commit(); }

private:
    Connection& db() { return *lease_; }

    // Reads one column of the account's row; a missing account reads as 0.
    std::int64_t counter(std::string_view sql) {
        Query q = db().query(sql);
        q.with(accountId_);
        return q.step() ? q.integer(0) : 0;
    }

    // A missing record gives nullopt; a stored body that fails to decode throws.
    template <class R> std::optional<R> find(std::string_view id) {
        Query q = db().query(Table<R>::find);
        q.with(accountId_, id);
        if (!q.step())
            return std::nullopt;
        return decodeStored<R>(q.textView(0));
    }

    template <class R, class... Args>
    std::vector<R> list(std::string_view sql, const Args&... args) {
        Query q = db().query(sql);
        q.with(accountId_, args...);
        std::vector<R> records;
        while (q.step())
            records.push_back(decodeStored<R>(q.textView(0)));
        return records;
    }

    // Declared first so that it is released last, after the transaction has ended.
    std::unique_lock<std::mutex> lock_;
    // Declared before transaction_, which is built on it in the constructor and is therefore
    // destroyed before it.
    ConnectionPool::Lease lease_;
    Transaction transaction_;
    std::string accountId_;
};

} // namespace

// migrate() must run first, because keyAddresses() fills the email_norm column that migration 1
// adds.
SQLiteStorage::SQLiteStorage(const std::filesystem::path& file) : pool_(file) {
    migrate();
    keyAddresses();
}

int SQLiteStorage::schemaVersion() {
    return static_cast<int>(migrations().size());
}

// Each step runs in its own write transaction together with its user_version bump, so a failure
// leaves the schema at the last whole step. A fresh file reads version 0 and runs steps 0, 1 and
// 2, ending at 3. A file above schemaVersion() is refused rather than read.
void SQLiteStorage::migrate() {
    std::lock_guard guard(writeMutex_);
    auto db = pool_.acquire();
    for (;;) {
        Transaction transaction(*db, Transaction::Mode::write);
        std::int64_t version = 0;
        {
            Query q = db->query("PRAGMA user_version");
            if (q.step())
                version = q.integer(0);
        }
        if (version > schemaVersion())
            throw SQLiteError("the database was written by a newer quilm-server (schema " +
                              std::to_string(version) + ")");
        if (version == schemaVersion())
            return;
        db->exec(migrations()[static_cast<std::size_t>(version)].c_str());
        db->exec(("PRAGMA user_version = " + std::to_string(version + 1)).c_str());
        transaction.commit();
    }
}

// sql is a WHERE condition appended to accountColumns, with value bound as ?1; only the first
// matching row is read.
std::optional<StoredAccount> SQLiteStorage::accountWhere(std::string_view sql,
                                                         std::string_view value) {
    auto db = pool_.acquire();
    Query q = db->query(std::string(accountColumns) + std::string(sql));
    q.with(value);
    if (!q.step())
        return std::nullopt;
    return readAccount(q);
}

std::optional<StoredAccount> SQLiteStorage::accountById(std::string_view id) {
    return accountWhere("id = ?1", id);
}

// Gives each account without email_norm the emailKey() of its address, or its email_key when
// emailKey() yields an empty string. Rows are collected first and updated only after the SELECT
// has finished, all in one transaction.
void SQLiteStorage::keyAddresses() {
    std::lock_guard guard(writeMutex_);
    auto db = pool_.acquire();
    Transaction transaction(*db, Transaction::Mode::write);
    std::vector<std::pair<std::string, std::string>> unkeyed;
    {
        Query q = db->query("SELECT id, email, email_key FROM accounts WHERE email_norm IS NULL");
        while (q.step()) {
            std::string key = emailKey(q.textView(1));
            unkeyed.emplace_back(q.text(0), key.empty() ? q.text(2) : std::move(key));
        }
    }
    for (const auto& [id, key] : unkeyed)
        db->query("UPDATE accounts SET email_norm = ?2 WHERE id = ?1").with(id, key).run();
    transaction.commit();
}

// email_norm is not unique, so several accounts may match; they come oldest first, with id
// breaking ties.
std::vector<StoredAccount> SQLiteStorage::accountsByEmailKey(std::string_view emailKey) {
    auto db = pool_.acquire();
    Query q = db->query(std::string(accountColumns) + "email_norm = ?1 ORDER BY created_at, id");
    q.with(emailKey);
    std::vector<StoredAccount> accounts;
    while (q.step())
        accounts.push_back(readAccount(q));
    return accounts;
}

// Returns, for each email_norm held by more than one account, that group's account ids, oldest
// first. For example, rows (a, x), (a, y), (b, z), (b, w) in that order give [[x, y], [z, w]].
std::vector<std::vector<std::string>> SQLiteStorage::sharedEmailKeys() {
    auto db = pool_.acquire();
    Query q = db->query("SELECT email_norm, id FROM accounts WHERE email_norm IN (SELECT "
                        "email_norm FROM accounts GROUP BY email_norm HAVING COUNT(*) > 1) "
                        "ORDER BY email_norm, created_at, id");
    std::vector<std::vector<std::string>> groups;
    std::string last;
    while (q.step()) {
        // The query's ordering keeps each group's rows together, so a new group starts whenever
        // the key changes.
        if (groups.empty() || q.textView(0) != last) {
            groups.emplace_back();
            last = q.text(0);
        }
        groups.back().push_back(q.text(1));
    }
    return groups;
}

// Returns false, writing nothing, when the key matches either email_norm or an old email_key.
// account.emailKey is stored in both columns. The first token is inserted in the same transaction,
// so the account is committed only together with it.
bool SQLiteStorage::createAccount(const StoredAccount& account, const StoredToken& firstToken) {
    std::lock_guard guard(writeMutex_);
    auto db = pool_.acquire();
    Transaction transaction(*db, Transaction::Mode::write);
    {
        Query q = db->query("SELECT 1 FROM accounts WHERE email_norm = ?1 OR email_key = ?1");
        q.with(account.emailKey);
        if (q.step())
            return false;
    }
    db->query("INSERT INTO accounts (id, email, email_key, email_norm, name, password_hash, "
              "timezone, email_verified, created_at) VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?6, ?7, ?8)")
        .with(account.id, account.email, account.emailKey, account.name, account.passwordHash,
              account.timezone, account.emailVerified, account.createdAt)
        .run();
    insertToken(*db, firstToken);
    transaction.commit();
    return true;
}

// An unknown account id updates no row and reports nothing.
void SQLiteStorage::setTimezone(std::string_view accountId, std::string_view timezone) {
    std::lock_guard guard(writeMutex_);
    auto db = pool_.acquire();
    db->query("UPDATE accounts SET timezone = ?2 WHERE id = ?1").with(accountId, timezone).run();
}

bool SQLiteStorage::deleteAccount(std::string_view accountId) {
    std::lock_guard guard(writeMutex_);
    auto db = pool_.acquire();
    // The schema declares every other table's account_id with ON DELETE CASCADE.
    db->query("DELETE FROM accounts WHERE id = ?1").with(accountId).run();
    // The deleted rows are zeroed in the pages (secure_delete), but the WAL still holds the
    // pages as they were; copying it over and truncating it leaves the text nowhere on disk.
    // A pull that is still reading holds its frames; the next checkpoint then clears them.
    return db->checkpointTruncate();
}

void SQLiteStorage::addToken(const StoredToken& token) {
    std::lock_guard guard(writeMutex_);
    auto db = pool_.acquire();
    insertToken(*db, token);
}

// hash is UNIQUE in the schema, so at most one token matches.
std::optional<StoredToken> SQLiteStorage::tokenByHash(std::string_view hash) {
    auto db = pool_.acquire();
    Query q = db->query(std::string(tokenColumns) + "WHERE hash = ?1");
    q.with(hash);
    if (!q.step())
        return std::nullopt;
    return readToken(q);
}

void SQLiteStorage::touchToken(std::string_view tokenId, std::string_view stamp, std::int64_t ms) {
    std::lock_guard guard(writeMutex_);
    auto db = pool_.acquire();
    db->query("UPDATE tokens SET last_used_at = ?2, last_used_ms = ?3 WHERE id = ?1")
        .with(tokenId, stamp, ms)
        .run();
}

// Oldest first, with id breaking ties between equal stamps.
std::vector<StoredToken> SQLiteStorage::tokensOf(std::string_view accountId) {
    auto db = pool_.acquire();
    Query q =
        db->query(std::string(tokenColumns) + "WHERE account_id = ?1 ORDER BY created_at, id");
    q.with(accountId);
    std::vector<StoredToken> tokens;
    while (q.step())
        tokens.push_back(readToken(q));
    return tokens;
}

// Matching on account_id as well means that a token id belonging to another account deletes
// nothing and yields false.
bool SQLiteStorage::deleteToken(std::string_view accountId, std::string_view tokenId) {
    std::lock_guard guard(writeMutex_);
    auto db = pool_.acquire();
    db->query("DELETE FROM tokens WHERE account_id = ?1 AND id = ?2")
        .with(accountId, tokenId)
        .run();
    return db->changes() > 0;
}

void SQLiteStorage::addResetCode(std::string_view hash, std::string_view accountId,
                                 std::int64_t nowMs, std::int64_t expiresMs) {
    std::lock_guard guard(writeMutex_);
    auto db = pool_.acquire();
    Transaction transaction(*db, Transaction::Mode::write);
    // Expired codes of anyone are of no use; sweeping here keeps the table small.
    db->query("DELETE FROM reset_codes WHERE expires_ms <= ?1").with(nowMs).run();
    db->query("INSERT INTO reset_codes (hash, account_id, expires_ms) VALUES (?1, ?2, ?3)")
        .with(hash, accountId, expiresMs)
        .run();
    transaction.commit();
}

// A code is valid strictly before expiresMs. This matches the sweep in addResetCode(), which
// removes codes whose expires_ms is at or below now.
std::optional<std::string> SQLiteStorage::resetCodeAccount(std::string_view hash,
                                                           std::int64_t nowMs) {
    auto db = pool_.acquire();
    Query q = db->query("SELECT account_id FROM reset_codes WHERE hash = ?1 AND expires_ms > ?2");
    q.with(hash, nowMs);
    if (!q.step())
        return std::nullopt;
    return q.text(0);
}

// Checks the code, sets the password, marks the email verified, and deletes every token and every
// reset code of the account, all in one transaction. The code therefore works only once, and false
// means nothing changed.
bool SQLiteStorage::resetPassword(std::string_view codeHash, std::int64_t nowMs,
                                  std::string_view passwordHash) {
    std::lock_guard guard(writeMutex_);
    auto db = pool_.acquire();
    Transaction transaction(*db, Transaction::Mode::write);
    std::string accountId;
    {
        Query q =
            db->query("SELECT account_id FROM reset_codes WHERE hash = ?1 AND expires_ms > ?2");
        q.with(codeHash, nowMs);
        if (!q.step())
            return false;
        accountId = q.text(0);
    }
    db->query("UPDATE accounts SET password_hash = ?2, email_verified = 1 WHERE id = ?1")
        .with(accountId, passwordHash)
        .run();
    db->query("DELETE FROM tokens WHERE account_id = ?1").with(accountId).run();
    db->query("DELETE FROM reset_codes WHERE account_id = ?1").with(accountId).run();
    transaction.commit();
    return true;
}

// Only writers take writeMutex_. They take it before leasing a connection and hold it until the
// returned object is destroyed; reads take no lock.
std::unique_ptr<RecordTransaction> SQLiteStorage::records(std::string_view accountId,
                                                          Access access) {
    std::unique_lock<std::mutex> lock;
    if (access == Access::write)
        lock = std::unique_lock(writeMutex_);
    return std::make_unique<SQLiteRecords>(pool_.acquire(), std::string(accountId), std::move(lock),
                                           access == Access::write ? Transaction::Mode::write
                                                                   : Transaction::Mode::read);
}

} // namespace quilm::server
