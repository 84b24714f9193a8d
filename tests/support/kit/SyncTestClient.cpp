/*
 * Implements the test client and the helpers that compare it with a real server. signIn() enters
 * the account through APIClient::enter, then builds an APIClient with the returned token and opens
 * a QuilmStore on file-backed or in-memory snapshot storage. reopen() replaces the store on that
 * same storage. Every asynchronous call is driven by runTask with a 60-second limit.
 * holdsRecordsOf() checks a store against a full pull table by table and gathers every difference
 * into one assertion failure.
 */
#include "SyncTestClient.h"

#include "API/NetworkTransport.h"
#include "RunTask.h"

#include <QDateTime>
#include <QTimeZone>

#include <chrono>
#include <set>
#include <sstream>
#include <string_view>

namespace quilm::test {

namespace {

// Long enough for a pass over a slow, busy machine; a hang still ends the test.
constexpr std::chrono::seconds passLimit{60};

// Renders a record for failure messages; when encoding fails, its error text stands in so the
// report still goes on.
template <class Record> std::string json(const Record& record) {
    auto text = encodeJSON(record);
    return text ? *text : "<not encodable: " + text.error().message + ">";
}

// Compares one table with the records of the pull; `mayKeepTrashed` allows trashed local extras.
template <class Record>
void compareTable(std::string_view kind, const RecordMap<Record>& local,
                  const std::vector<Record>& server, bool mayKeepTrashed,
                  std::ostringstream& problems, int& count) {
    // Every difference is counted, but only the first eight are written out. Because
    // holdsRecordsOf passes the same `count` to each table, the limit applies across all tables
    // together.
    constexpr int shown = 8;
    auto report = [&](const std::string& text) {
        if (++count <= shown)
            problems << "\n  " << text;
    };
    // The string_views point at ids inside `server`, which outlives the set.
    std::set<std::string_view> serverIDs;
    for (const Record& record : server) {
        serverIDs.insert(record.id);
        auto found = local.find(record.id);
        if (found == local.end())
            report(std::string(kind) + " " + record.id + " is missing: " + json(record));
        else if (found->second != record)
            report(std::string(kind) + " " + record.id + " differs:\n    client " +
                   json(found->second) + "\n    server " + json(record));
    }
    // This second pass finds local records the server did not send; with mayKeepTrashed, a record
    // whose deletedAt is set is tolerated.
    for (const auto& [id, record] : local) {
        if (serverIDs.contains(id) || (mayKeepTrashed && record.deletedAt))
            continue;
        report(std::string(kind) + " " + id + " is not on the server: " + json(record));
    }
}

} // namespace

std::unique_ptr<SyncTestClient>
SyncTestClient::signIn(const QUrl& baseURL, const std::string& email, const std::string& password,
                       bool create, Storage storage, std::shared_ptr<HTTPTransport> transport) {
    if (!transport)
        transport = std::make_shared<NetworkTransport>();
    APIClient::Entry entry{email, password, create, "UTC", "sync test"};
    APIResult<SignedIn> signedIn =
        runTask(APIClient::enter(std::move(entry), baseURL, transport), passLimit);
    if (!signedIn) {
        ADD_FAILURE() << "could not sign in as " << email << ": " << signedIn.error().message();
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<SyncTestClient> client(new SyncTestClient);
    client->accountID_ = signedIn->accountID;
    // The APIClient shares `transport` with the sign-in call above.
    client->client_.emplace(baseURL, signedIn->token, transport);
    client->folder_ = std::make_unique<QTemporaryDir>();
    if (storage == Storage::file)
        client->storage_ =
            std::make_shared<FileSnapshotStorage>(client->snapshotPath().toStdString());
    else
        client->storage_ = MemorySnapshotStorage::make();
    // reopen() also creates the first store.
    client->reopen();
    return client;
}

// The outcome of the pass is read from syncState(), not from the value of the task.
SyncState SyncTestClient::sync() {
    runTask(store_->sync(), passLimit);
    return store_->syncState();
}

void SyncTestClient::reopen() {
    // The old store is destroyed before the new one is built, so two stores never exist at once on
    // the same storage.
    store_.reset();
    store_ = std::make_unique<QuilmStore>(*client_, storage_, QTimeZone::utc(), false,
                                          [] { return QDateTime::currentDateTimeUtc(); });
}

::testing::AssertionResult restartOnSamePort(ServerProcess& server) {
    // The port is read before restart() because restart() may fall back to another free port;
    // comparing afterwards turns that fallback into a failure.
    const int port = server.port();
    if (!server.restart())
        return ::testing::AssertionFailure()
               << "the server did not start again: " << server.error();
    if (server.port() != port)
        return ::testing::AssertionFailure()
               << "the server came back on port " << server.port() << " instead of " << port;
    return ::testing::AssertionSuccess();
}

SyncResponse serverFullPull(const APIClient& api) {
    // A since of 0 asks for everything. On failure the test is marked failed and an empty response
    // comes back, so callers can carry on.
    APIResult<SyncResponse> pull = runTask(api.sync(0), passLimit);
    if (!pull) {
        ADD_FAILURE() << "the server's full pull failed: " << pull.error().message();
        return {};
    }
    // A reply not marked full is still returned after the failure is added.
    if (!pull->full)
        ADD_FAILURE() << "a pull without since was not answered in full";
    return std::move(*pull);
}

::testing::AssertionResult holdsRecordsOf(const QuilmStore& store, const SyncResponse& full) {
    std::ostringstream problems;
    int count = 0;
    // Tasks and projects must match exactly; areas and headings may keep trashed local copies.
    compareTable("task", store.tasks(), full.tasks, false, problems, count);
    compareTable("project", store.projects(), full.projects, false, problems, count);
    compareTable("area", store.areas(), full.areas, true, problems, count);
    compareTable("heading", store.headings(), full.headings, true, problems, count);
    if (count == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << count << " difference(s) between the client and the server:" << problems.str();
}

std::string describe(const SyncState& state) {
    switch (state.kind()) {
    case SyncState::Kind::idle:
        return "idle";
    case SyncState::Kind::syncing:
        return "syncing";
    case SyncState::Kind::offline:
        return "offline";
    case SyncState::Kind::unauthorized:
        return "unauthorized";
    case SyncState::Kind::failed:
        // Only the failed state carries a message, and it is shown in quotes.
        return "failed(\"" + state.message() + "\")";
    }
    return "?";
}

} // namespace quilm::test
