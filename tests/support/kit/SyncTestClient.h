#pragma once

// One client of a test account against a real quilm-server: a QuilmStore over an APIClient with
// the real network transport, its own snapshot storage and auto-sync off. Tests edit through
// store() and call sync(), which runs the event loop until the pass is over.
//
//   auto first = SyncTestClient::signIn(serverURL(server), "ann@example.com", "password1", true);
//   auto second = SyncTestClient::signIn(serverURL(server), "ann@example.com", "password1");
//   first->store().addTask(TaskDraft("Buy milk"));
//   first->sync();
//   second->sync();
//   EXPECT_TRUE(holdsRecordsOf(second->store(), serverFullPull(second->api())));

#include "API/APIClient.h"
#include "API/HTTPTransport.h"
#include "Model/Records.h"
#include "Model/SnapshotStorage.h"
#include "ServerProcess.h"
#include "Store/QuilmStore.h"

#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace quilm::test {

class SyncTestClient {
public:
    enum class Storage { memory, file };

    // Signs in to the account (creating it when `create` is true). Gives nothing, after adding
    // a test failure that names the error, when the server refuses or cannot be reached.
    // `transport` defaults to a NetworkTransport of its own.
    static std::unique_ptr<SyncTestClient>
    signIn(const QUrl& baseURL, const std::string& email, const std::string& password,
           bool create = false, Storage storage = Storage::memory,
           std::shared_ptr<HTTPTransport> transport = nullptr);

    QuilmStore& store() { return *store_; }
    const QuilmStore& store() const { return *store_; }
    const APIClient& api() const { return store_->client(); }
    const std::string& accountID() const { return accountID_; }
    // The snapshot file of a file-backed client.
    QString snapshotPath() const { return folder_->filePath("snapshot.json"); }

    // Runs one sync pass to its end and gives the state it left.
    SyncState sync();

    // Drops the store and opens a new one on the same storage, as a restarted app does.
    void reopen();

private:
    SyncTestClient() = default;

    std::string accountID_;
    std::optional<APIClient> client_;
    std::unique_ptr<QTemporaryDir> folder_;
    std::shared_ptr<SnapshotStorage> storage_;
    std::unique_ptr<QuilmStore> store_;
};

// The base address of a running server, for the API client.
inline QUrl serverURL(const ServerProcess& server) {
    return QUrl(QString::fromStdString(server.baseURL()));
}

// Starts a stopped or killed server again on its data folder and port, so that the clients'
// base address still reaches it.
::testing::AssertionResult restartOnSamePort(ServerProcess& server);

// The server's full pull of the account the client is signed in to (a test failure, and an
// empty reply, when it cannot be had).
SyncResponse serverFullPull(const APIClient& api);

// Whether the store holds exactly the records of a full pull, field by field. Trashed areas and
// headings, which a full pull leaves out, may still be in a store that has pulled only deltas
// since they were trashed.
::testing::AssertionResult holdsRecordsOf(const QuilmStore& store, const SyncResponse& full);

// A readable name for a sync state, for failure messages.
std::string describe(const SyncState& state);

} // namespace quilm::test

namespace quilm {
inline void PrintTo(const SyncState& state, std::ostream* out) {
    *out << test::describe(state);
}
} // namespace quilm
