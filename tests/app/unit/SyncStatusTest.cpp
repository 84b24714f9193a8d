// The sync status strip: shown only for offline, unauthorized and failed syncs, with the count
// of unsent writes appended; the model follows the store.
#include "viewmodels/SyncStatusModel.h"

#include "AccountFixture.h"
#include "RunTask.h"
#include "ScriptedTransport.h"
#include "ServerProcess.h"
#include "SyncTestClient.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

// Each row gives the sync state, the unsent count, whether a local save failed, and the status
// syncStatus must return; nullopt means the strip stays hidden, as it does for idle and syncing
// unless a save failed. The count is joined with " · " only when above zero, so 1234 gives
// "Offline · 1234 unsent" while 0 gives plain "Offline".
TEST(SyncStatus, TextAndSymbolPerStateAndUnsentCount) {
    struct Case {
        SyncState state;
        std::size_t unsent;
        std::optional<SyncStatus> status;
        bool saveFailed = false;
    };
    const std::vector<Case> cases = {
        {SyncState::idle(), 0, std::nullopt},
        {SyncState::idle(), 3, std::nullopt},
        {SyncState::syncing(), 2, std::nullopt},
        {SyncState::offline(), 0, SyncStatus{"Offline", "wifi.slash"}},
        {SyncState::offline(), 2, SyncStatus{"Offline \u00b7 2 unsent", "wifi.slash"}},
        {SyncState::offline(), 1234, SyncStatus{"Offline \u00b7 1234 unsent", "wifi.slash"}},
        {SyncState::unauthorized(), 1,
         SyncStatus{"Sign in again to sync \u00b7 1 unsent", "lock.slash"}},
        {SyncState::failed("The server said no."), 0,
         SyncStatus{"The server said no.", "exclamationmark.triangle"}},
        {SyncState::failed("Bad reply"), 5,
         SyncStatus{"Bad reply \u00b7 5 unsent", "exclamationmark.triangle"}},
        // A failed save is said whatever the sync does.
        {SyncState::idle(), 0,
         SyncStatus{"Saving on this computer failed", "exclamationmark.triangle"}, true},
        {SyncState::syncing(), 2,
         SyncStatus{"Saving on this computer failed \u00b7 2 unsent", "exclamationmark.triangle"},
         true},
        {SyncState::offline(), 1,
         SyncStatus{"Saving on this computer failed \u00b7 1 unsent", "exclamationmark.triangle"},
         true},
    };
    // Text and symbol are compared only when both sides hold a status; a row where one side is
    // missing is reported by the presence check alone, labelled with that row's unsent count.
    for (const Case& c : cases) {
        const std::optional<SyncStatus> status = syncStatus(c.state, c.unsent, c.saveFailed);
        EXPECT_EQ(status.has_value(), c.status.has_value()) << c.unsent;
        if (status && c.status) {
            EXPECT_EQ(status->text, c.status->text);
            EXPECT_EQ(status->symbol, c.status->symbol);
        }
    }
}

TEST(SyncStatus, ShowsWhileOfflineAndGoesWhenTheNextSyncStarts) {
    auto transport = std::make_shared<ScriptedTransport>();
    AccountFixture account;
    account.transport = transport;
    QuilmStore& store = account.open();
    SyncStatusModel model;
    model.setStore(&store);
    EXPECT_FALSE(model.isShown());

    // The two areas queue two writes that the failed pass cannot send, which is where the "2
    // unsent" of the expected text comes from.
    store.addArea("Home");
    store.addArea("Work");
    // A transport error on the next request ends the pass in the offline state.
    transport->push(ScriptedTransport::fault(ScriptedTransport::Fault::transportError));
    runTask(store.sync());
    EXPECT_TRUE(model.isShown());
    EXPECT_EQ(model.text(), "Offline \u00b7 2 unsent");
    EXPECT_EQ(model.symbol(), "wifi.slash");

    // The hang holds the next request open, so the model can be read while the pass is still
    // running; releasing it lets runTask wait the pass out.
    transport->push(ScriptedTransport::fault(ScriptedTransport::Fault::hang));
    QSignalSpy changes(&model, &SyncStatusModel::statusChanged);
    auto pass = store.sync();
    EXPECT_FALSE(model.isShown()) << "gone as soon as the sync starts";
    transport->releaseHung();
    runTask(std::move(pass));
}

// A full account on the server: its 507 stops the pass, the strip shows the server's sentence,
// and the write stays queued for the sync after room is made.
TEST(SyncStatus, AFullAccountShowsTheServersSentenceAndKeepsTheWrite) {
    // The 4096-byte cap appears in the server's sentence as 4 KiB, and the 5000 characters of
    // notes alone exceed it.
    ServerProcess::Options options;
    options.extraArgs = {"--max-account-bytes", "4096"};
    ServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.error();
    auto client = SyncTestClient::signIn(serverURL(server), "full@example.com", "password1", true);
    ASSERT_TRUE(client);
    SyncStatusModel model;
    model.setStore(&client->store());
    TaskDraft draft("Long notes");
    draft.notes = std::string(5000, 'n');
    client->store().addTask(draft);

    client->sync();
    EXPECT_EQ(model.text(), "Your account is full (4 KiB). Empty the Trash or delete long notes, "
                            "then sync again. \u00b7 1 unsent");
    EXPECT_EQ(model.symbol(), "exclamationmark.triangle");
    // The write stays in the outbox and no rejection is recorded, so a full account counts as a
    // failed sync, not as a refused write.
    EXPECT_EQ(client->store().outbox().size(), 1u);
    EXPECT_FALSE(client->store().lastRejection().has_value());
}

} // namespace
} // namespace quilm::test
