#pragma once

// A thin layer over SQLite: connections with our pragmas, cached prepared statements with bound
// parameters (the only way SQL gets values here), transactions and a pool of connections, one per
// request thread at a time.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quilm::server {

class SQLiteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Connection;

// One use of a cached statement; it is reset and its bindings cleared when the Query ends.
class Query {
public:
    Query(Connection& connection, sqlite3_stmt* statement);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& bind(int index, std::string_view text);
    Query& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    Query& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Query& bind(int index, std::int64_t number);
    Query& bind(int index, int number) { return bind(index, static_cast<std::int64_t>(number)); }
    Query& bind(int index, bool flag) { return bind(index, static_cast<std::int64_t>(flag)); }
    Query& bind(int index, double number);
    Query& bind(int index, std::nullopt_t);
    template <class T> Query& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind(index, std::nullopt);
    }

    // Binds the arguments to ?1, ?2, ... in order.
    template <class... T> Query& with(const T&... values) {
        int index = 0;
        (bind(++index, values), ...);
        return *this;
    }

    // True while there is a row to read.
    bool step();
    // Runs to the end; for statements without rows.
    void run();

    bool isNull(int column) const;
    std::string_view textView(int column) const;
    std::string text(int column) const { return std::string(textView(column)); }
    std::optional<std::string> optionalText(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;

private:
    Connection& connection_;
    sqlite3_stmt* statement_;
};

class Connection {
public:
    explicit Connection(const std::filesystem::path& file);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void exec(const char* sql);
    Query query(std::string_view sql);
    int changes() const;
    // Copies the whole WAL into the database and truncates it to nothing; false when a reader
    // kept part of it from being copied (the file then keeps those pages until a later one).
    bool checkpointTruncate();
    sqlite3* handle() const { return db_; }
    [[noreturn]] void fail(std::string_view what) const;

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

// BEGIN (IMMEDIATE for writes) on construction; ROLLBACK unless commit() ran.
class Transaction {
public:
    enum class Mode { read, write };
    Transaction(Connection& connection, Mode mode);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& connection_;
    bool open_ = true;
};

class ConnectionPool {
public:
    // Connections kept open while unused; more are opened while requests need them.
    static constexpr std::size_t maxIdle = 128;

    explicit ConnectionPool(std::filesystem::path file) : file_(std::move(file)) {}

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<Connection> connection)
            : pool_(&pool), connection_(std::move(connection)) {}
        Lease(Lease&&) = default;
        ~Lease();
        Connection& operator*() const { return *connection_; }
        Connection* operator->() const { return connection_.get(); }

    private:
        ConnectionPool* pool_;
        std::unique_ptr<Connection> connection_;
    };

    Lease acquire();
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

} // namespace quilm::server
