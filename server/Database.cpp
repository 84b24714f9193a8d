#include "Database.h"

namespace quilm::server {

Query::Query(Connection& connection, sqlite3_stmt* statement)
    : connection_(connection), statement_(statement) {}

Query::~Query() {
    // Reset lets the cached statement run again on the next query(); clearing the bindings keeps a
    // value from this use out of a later one that binds fewer parameters.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

Query& Query::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, since the view need not outlive this call.
    if (sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8) != SQLITE_OK)
        connection_.fail("bind");
    return *this;
}

Query& Query::bind(int index, std::int64_t number) {
    if (sqlite3_bind_int64(statement_, index, number) != SQLITE_OK)
        connection_.fail("bind");
    return *this;
}

Query& Query::bind(int index, double number) {
    if (sqlite3_bind_double(statement_, index, number) != SQLITE_OK)
        connection_.fail("bind");
    return *this;
}

Query& Query::bind(int index, std::nullopt_t) {
    if (sqlite3_bind_null(statement_, index) != SQLITE_OK)
        connection_.fail("bind");
    return *this;
}

bool Query::step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    // Any other result, such as SQLITE_BUSY after the busy time-out or a constraint violation,
    // throws; fail is [[noreturn]], so no value is returned here.
    connection_.fail("step");
}

void Query::run() {
    while (step()) {
    }
}

bool Query::isNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

// The view points into SQLite's own buffer and lasts only until the next step, the next column
// read or the reset in ~Query; text() copies it. A NULL column gives an empty view.
std::string_view Query::textView(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (text == nullptr)
        return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

// Tells NULL from empty text, which textView cannot.
std::optional<std::string> Query::optionalText(int column) const {
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

std::int64_t Query::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double Query::real(int column) const {
    return sqlite3_column_double(statement_, column);
}

Connection::Connection(const std::filesystem::path& file) {
    // NOMUTEX drops SQLite's per-connection locking, so a connection must be used by one thread at
    // a time, as a Lease gives it.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 may still allocate a handle on failure, so it is closed here; a null
        // handle means no memory was available.
        const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw SQLiteError("cannot open the database " + file.string() + ": " + message);
    }
    // Waits up to 10 s for another connection's lock before a statement fails with SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 10000);
    // WAL with synchronous=NORMAL: a commit is in the WAL file (the OS's page cache) before
    // sqlite3_step returns, so it survives a crash of the process; only a power loss may take the
    // last commits.
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    // Foreign keys are enforced per connection and are off by default in SQLite, so each
    // connection turns them on.
    exec("PRAGMA foreign_keys=ON");
    // Deleted and overwritten text is zeroed, not left in free space: notes edited or deleted
    // long ago must not linger in the file.
    exec("PRAGMA secure_delete=ON");
}

Connection::~Connection() {
    // Statements are finalized before sqlite3_close, which otherwise refuses to close a handle
    // with live statements.
    for (auto& [sql, statement] : statements_)
        sqlite3_finalize(statement);
    sqlite3_close(db_);
}

void Connection::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error != nullptr ? error : "unknown error";
        sqlite3_free(error);
        throw SQLiteError("SQLite: " + message);
    }
}

Query Connection::query(std::string_view sql) {
    auto it = statements_.find(std::string(sql));
    if (it == statements_.end()) {
        sqlite3_stmt* statement = nullptr;
        // The size is passed, so sql need not be NUL-terminated.
        if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                               SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
            fail("prepare");
        // Only a statement that prepared is cached; on failure fail() has already thrown.
        it = statements_.emplace(std::string(sql), statement).first;
    }
    return Query(*this, it->second);
}

bool Connection::checkpointTruncate() {
    int logFrames = -1;
    int copiedFrames = -1;
    const int result = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE,
                                                 &logFrames, &copiedFrames);
    // logFrames is the WAL's length after the checkpoint; 0 means it was truncated.
    return result == SQLITE_OK && logFrames == 0;
}

// Rows changed by the last INSERT, UPDATE or DELETE on this connection.
int Connection::changes() const {
    return sqlite3_changes(db_);
}

void Connection::fail(std::string_view what) const {
    throw SQLiteError("SQLite " + std::string(what) + ": " + sqlite3_errmsg(db_));
}

Transaction::Transaction(Connection& connection, Mode mode) : connection_(connection) {
    // IMMEDIATE takes the write lock at BEGIN, under the busy time-out, rather than at the first
    // write, where a reader turning writer can fail with SQLITE_BUSY.
    connection_.exec(mode == Mode::write ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
    if (open_) {
        try {
            // A destructor must not throw, so a failed ROLLBACK is ignored.
            connection_.exec("ROLLBACK");
        } catch (const SQLiteError&) {
            // A failed statement may already have ended the transaction.
        }
    }
}

void Transaction::commit() {
    connection_.exec("COMMIT");
    // Cleared only after COMMIT succeeds: a failed COMMIT throws and the destructor rolls back.
    open_ = false;
}

ConnectionPool::Lease::~Lease() {
    // A moved-from Lease holds no connection and gives nothing back.
    if (connection_ && pool_ != nullptr) {
        std::unique_lock lock(pool_->mutex_);
        // A burst of requests opens many connections; only a few are kept for later, each
        // holds its page cache.
        if (pool_->idle_.size() < maxIdle) {
            pool_->idle_.push_back(std::move(connection_));
            return;
        }
        // The surplus connection is closed outside the pool's mutex, so finalizing and closing it
        // does not hold up other threads.
        lock.unlock();
        connection_.reset();
    }
}

ConnectionPool::Lease ConnectionPool::acquire() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            // The most recently returned connection is reused first.
            std::unique_ptr<Connection> connection = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(connection));
        }
    }
    return Lease(*this, std::make_unique<Connection>(file_));
}

} // namespace quilm::server
