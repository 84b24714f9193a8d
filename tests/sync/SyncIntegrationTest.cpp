// Several clients of one account against a real quilm-server on loopback: edits of the same and
// of different records, offline spells, refused writes, an emptied Trash. After each of these
// every client holds exactly the records of the server's full pull. Also: a revoked token, and
// the local data erased while a request is in flight.

#include "RecordingTransport.h"
#include "RunTask.h"
#include "ServerProcess.h"
#include "SyncTestClient.h"

#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quilm {
namespace {

using test::holdsRecordsOf;
using test::serverFullPull;
using test::serverURL;
using test::SyncTestClient;

class SyncIntegration : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.error();
        email = "sync-" + makeID() + "@example.com";
    }

    SyncTestClient& addClient(SyncTestClient::Storage storage = SyncTestClient::Storage::memory,
                              std::shared_ptr<HTTPTransport> transport = nullptr) {
        clients.push_back(SyncTestClient::signIn(serverURL(server), email, password, true, storage,
                                                 std::move(transport)));
        if (!clients.back())
            throw std::runtime_error("sign-in failed");
        return *clients.back();
    }

    // Every client syncs twice, in order: the first round pushes everything, the second brings
    // everyone what the later ones pushed. Then each must equal the server's full pull.
    void expectConverged() {
        for (int round = 0; round < 2; ++round)
            for (std::size_t i = 0; i < clients.size(); ++i)
                ASSERT_EQ(clients[i]->sync(), SyncState::idle())
                    << "client " << i << " in round " << round;
        const SyncResponse full = serverFullPull(clients.front()->api());
        for (std::size_t i = 0; i < clients.size(); ++i) {
            EXPECT_TRUE(clients[i]->store().outbox().empty()) << "client " << i;
            EXPECT_TRUE(holdsRecordsOf(clients[i]->store(), full)) << "client " << i;
        }
    }

    static const QuilmTask& task(const SyncTestClient& client, const std::string& id) {
        return client.store().tasks().at(id);
    }

    test::ServerProcess server;
    std::string email;
    const std::string password = "correct horse battery";
    std::vector<std::unique_ptr<SyncTestClient>> clients;
};

TEST_F(SyncIntegration, TwoClientsCreatingDifferentRecordsSeeEachOthersWork) {
    SyncTestClient& ann = addClient();
    SyncTestClient& ben = addClient();
    const Project project = ann.store().addProject("Garden", std::nullopt);
    TaskDraft draft("Dig");
    draft.projectId = project.id;
    const QuilmTask dig = ann.store().addTask(draft);
    const Area area = ben.store().addArea("Home");
    const Heading heading = ann.store().addHeading("Spring", project.id);
    TaskDraft sweep("Sweep");
    sweep.areaId = area.id;
    sweep.tags = {"chore"};
    sweep.checklist = {"Hall", "Stairs"};
    const QuilmTask sweepTask = ben.store().addTask(sweep);

    ASSERT_NO_FATAL_FAILURE(expectConverged());
    for (const auto& client : clients) {
        const QuilmStore& store = client->store();
        EXPECT_EQ(store.tasks().size(), 2u);
        EXPECT_EQ(store.tasks().at(dig.id).projectId, project.id);
        EXPECT_EQ(store.tasks().at(sweepTask.id).areaId, area.id);
        EXPECT_EQ(store.tasks().at(sweepTask.id).checklist.size(), 2u);
        EXPECT_TRUE(store.projects().contains(project.id));
        EXPECT_TRUE(store.headings().contains(heading.id));
        EXPECT_TRUE(store.areas().contains(area.id));
    }
}

// Updates name only the fields they change, so edits of different fields of one record made
// on two clients before either synced both survive; of two edits of one field the later wins.
TEST_F(SyncIntegration, EditsOfOneTaskOnTwoClientsMergeFieldByField) {
    SyncTestClient& ann = addClient();
    SyncTestClient& ben = addClient();
    const QuilmTask task = ann.store().addTask(TaskDraft("Call mum"));
    ASSERT_NO_FATAL_FAILURE(expectConverged());

    TaskChanges annChange;
    annChange.title = "Call mum on Sunday";
    annChange.deadline = std::optional<Day>(Day("2030-05-04"));
    ann.store().updateTask(task.id, annChange);
    TaskChanges benChange;
    benChange.notes = "Ask about the garden";
    benChange.tags = std::vector<std::string>{"family"};
    benChange.deadline = std::optional<Day>(); // cleared, and later than Ann's deadline
    ben.store().updateTask(task.id, benChange);
    ASSERT_EQ(ann.sync(), SyncState::idle());
    // Ben's pull comes after his push; his own pending record must not be overwritten early.
    ASSERT_EQ(ben.sync(), SyncState::idle());

    ASSERT_NO_FATAL_FAILURE(expectConverged());
    for (const auto& client : clients) {
        const QuilmTask& merged = client->store().tasks().at(task.id);
        EXPECT_EQ(merged.title, "Call mum on Sunday");
        EXPECT_EQ(merged.notes, "Ask about the garden");
        EXPECT_EQ(merged.tags, std::vector<std::string>{"family"});
        EXPECT_EQ(merged.deadline, std::nullopt);
    }
}

// Three clients: one completes a project while another files a task into it and a third
// trashes one of its tasks. The server's cascade decides; everyone ends with its result.
TEST_F(SyncIntegration, ThreeClientsWithProjectCascadesAgree) {
    SyncTestClient& ann = addClient();
    SyncTestClient& ben = addClient();
    SyncTestClient& cat = addClient();
    const Project project = ann.store().addProject("Move house", std::nullopt);
    const Heading heading = ann.store().addHeading("Kitchen", project.id);
    std::vector<std::string> ids;
    for (const char* title : {"Boxes", "Van", "Keys"}) {
        TaskDraft draft(title);
        draft.projectId = project.id;
        ids.push_back(ann.store().addTask(draft).id);
    }
    const QuilmTask loose = cat.store().addTask(TaskDraft("Plates"));
    ASSERT_NO_FATAL_FAILURE(expectConverged());

    TaskChanges file;
    file.headingId = std::optional<std::string>(heading.id);
    cat.store().updateTask(loose.id, file);
    ASSERT_EQ(cat.sync(), SyncState::idle());
    ben.store().trashTask(ids[2]);
    ASSERT_EQ(ben.sync(), SyncState::idle());
    ProjectChanges complete;
    complete.status = TaskStatus::completed;
    ann.store().updateProject(project.id, complete); // Ann has seen neither change yet

    ASSERT_NO_FATAL_FAILURE(expectConverged());
    for (const auto& client : clients) {
        const QuilmStore& store = client->store();
        EXPECT_EQ(store.projects().at(project.id).status, TaskStatus::completed);
        // Filed under the heading before the completion reached the server: closed with it.
        EXPECT_EQ(store.tasks().at(loose.id).projectId, project.id);
        EXPECT_EQ(store.tasks().at(loose.id).status, TaskStatus::completed);
        EXPECT_EQ(store.tasks().at(ids[0]).status, TaskStatus::completed);
        // Trashed before: left open, in the Trash.
        EXPECT_EQ(store.tasks().at(ids[2]).status, TaskStatus::open);
        EXPECT_TRUE(store.tasks().at(ids[2]).deletedAt.has_value());
    }
}

struct OfflineCase {
    const char* name;
    bool kill; // SIGKILL instead of a clean stop
};

void PrintTo(const OfflineCase& c, std::ostream* out) {
    *out << c.name;
}

class OfflineSpell : public SyncIntegration, public ::testing::WithParamInterface<OfflineCase> {};

// The server goes away after some writes were acknowledged; edits made meanwhile stay queued,
// the clients show offline, and once the server is back on the same port and data every write,
// the acknowledged ones included, is there.
TEST_P(OfflineSpell, WritesQueuedWhileTheServerIsDownAreSentWhenItIsBack) {
    SyncTestClient& ann = addClient();
    SyncTestClient& ben = addClient(SyncTestClient::Storage::file);
    const QuilmTask kept = ann.store().addTask(TaskDraft("Acknowledged before the outage"));
    ASSERT_EQ(ann.sync(), SyncState::idle());

    if (GetParam().kill)
        server.kill();
    else
        server.stop();

    const QuilmTask offline = ann.store().addTask(TaskDraft("Written offline"));
    ann.store().setStatus(TaskStatus::completed, kept.id);
    const Area area = ben.store().addArea("Offline area");
    EXPECT_EQ(ann.sync(), SyncState::offline());
    EXPECT_EQ(ben.sync(), SyncState::offline());
    EXPECT_EQ(ann.store().outbox().size(), 2u);
    EXPECT_EQ(ben.store().outbox().size(), 1u);
    // An app restart while offline keeps the queue, which lives in the snapshot.
    ben.reopen();
    EXPECT_EQ(ben.store().outbox().size(), 1u);

    ASSERT_TRUE(test::restartOnSamePort(server));
    ASSERT_NO_FATAL_FAILURE(expectConverged());
    for (const auto& client : clients) {
        const QuilmStore& store = client->store();
        EXPECT_EQ(store.tasks().at(kept.id).status, TaskStatus::completed);
        EXPECT_TRUE(store.tasks().contains(offline.id));
        EXPECT_TRUE(store.areas().contains(area.id));
    }
}

INSTANTIATE_TEST_SUITE_P(StopOrKill, OfflineSpell,
                         ::testing::Values(OfflineCase{"CleanStop", false},
                                           OfflineCase{"Killed", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A write the server refuses for good is dropped, the writes behind it still go out, and the
// full pull that follows puts the server's version back in place of the refused local change.
// Tasks made offline, one of them with more text than the server takes: the store keeps each
// inside the server's limits, so no write is refused and no task vanishes with the next pull.
TEST_F(SyncIntegration, TasksWithOverlongTextsSurviveTheirSync) {
    SyncTestClient& ann = addClient();
    const QuilmTask first = ann.store().addTask(TaskDraft("First"));
    TaskDraft longDraft("Long notes");
    longDraft.notes = std::string(150000, 'n');
    longDraft.tags.assign(1, std::string(500, 't'));
    const QuilmTask longOne = ann.store().addTask(longDraft);
    const QuilmTask last = ann.store().addTask(TaskDraft("Last"));

    ASSERT_EQ(ann.sync(), SyncState::idle());

    EXPECT_FALSE(ann.store().lastRejection()) << *ann.store().lastRejection();
    for (const QuilmTask& made : {first, longOne, last})
        EXPECT_TRUE(ann.store().tasks().contains(made.id)) << made.title;
    EXPECT_EQ(task(ann, longOne.id).notes.size(), 100000u);
    ASSERT_NO_FATAL_FAILURE(expectConverged());
}

TEST_F(SyncIntegration, RefusedWriteIsDroppedAndAFullPullRestoresTheServersVersion) {
    SyncTestClient& ann = addClient();
    SyncTestClient& ben = addClient();
    const QuilmTask gone = ann.store().addTask(TaskDraft("Soon purged"));
    const QuilmTask kept = ann.store().addTask(TaskDraft("Kept"));
    ASSERT_NO_FATAL_FAILURE(expectConverged());

    ann.store().trashTask(gone.id);
    ann.store().emptyTrash();
    ASSERT_EQ(ann.sync(), SyncState::idle());

    // Ben has not pulled since: his edit names a task the server no longer has (404), and his
    // step with a malformed id is refused as invalid (400).
    TaskChanges rename;
    rename.title = "Too late";
    ben.store().updateTask(gone.id, rename);
    TaskChanges badStep;
    badStep.checklist = std::vector<ChecklistItem>{{"not an id", "Step", false}};
    ben.store().updateTask(kept.id, badStep);
    const QuilmTask after = ben.store().addTask(TaskDraft("Behind the refused ones"));
    ASSERT_EQ(ben.sync(), SyncState::idle());

    ASSERT_TRUE(ben.store().lastRejection().has_value());
    EXPECT_FALSE(ben.store().needsFullSync());
    EXPECT_FALSE(ben.store().tasks().contains(gone.id));
    EXPECT_EQ(task(ben, kept.id).title, "Kept");
    EXPECT_TRUE(ben.store().tasks().contains(after.id));
    ASSERT_NO_FATAL_FAILURE(expectConverged());
}

// Emptying the Trash on one client purges the trashed tasks and projects on the server; the
// other clients drop them with their next delta, and a client that signs in later never sees
// them. Records restored elsewhere before the purge stay.
TEST_F(SyncIntegration, TrashEmptiedOnOneClientIsPurgedOnTheOthers) {
    SyncTestClient& ann = addClient();
    SyncTestClient& ben = addClient();
    SyncTestClient& cat = addClient();
    const Project project = ann.store().addProject("Old plans", std::nullopt);
    TaskDraft inProject("Part of the old plans");
    inProject.projectId = project.id;
    const QuilmTask projectTask = ann.store().addTask(inProject);
    const QuilmTask trashed = ann.store().addTask(TaskDraft("Trashed"));
    const QuilmTask restored = ann.store().addTask(TaskDraft("Restored in time"));
    const QuilmTask live = ann.store().addTask(TaskDraft("Never trashed"));
    ASSERT_NO_FATAL_FAILURE(expectConverged());

    ben.store().trashProject(project.id);
    ben.store().trashTask(trashed.id);
    ben.store().trashTask(restored.id);
    ASSERT_NO_FATAL_FAILURE(expectConverged());
    for (const auto& client : clients)
        EXPECT_TRUE(client->store().tasks().at(projectTask.id).deletedAt.has_value());

    cat.store().restoreTask(restored.id);
    ASSERT_EQ(cat.sync(), SyncState::idle());
    ann.store().emptyTrash(); // Ann still shows "Restored in time" in her Trash
    ASSERT_NO_FATAL_FAILURE(expectConverged());

    SyncTestClient& late = addClient();
    ASSERT_EQ(late.sync(), SyncState::idle());
    for (const auto& client : clients) {
        const QuilmStore& store = client->store();
        EXPECT_FALSE(store.projects().contains(project.id));
        EXPECT_FALSE(store.tasks().contains(projectTask.id));
        EXPECT_FALSE(store.tasks().contains(trashed.id));
        EXPECT_TRUE(store.tasks().contains(live.id));
        EXPECT_FALSE(store.tasks().at(restored.id).deletedAt.has_value());
        EXPECT_TRUE(store.trashIsEmpty());
    }
    ASSERT_NO_FATAL_FAILURE(expectConverged());
}

// A signed-out token: the pass stops as unauthorized and the writes stay queued for the next
// sign-in; nothing is dropped as if the server had refused it.
TEST_F(SyncIntegration, RevokedTokenStopsThePassAndKeepsTheWrites) {
    SyncTestClient& ann = addClient();
    SyncTestClient& ben = addClient();
    ann.store().addTask(TaskDraft("Queued before the sign-out"));
    ann.store().addArea("Queued too");
    ASSERT_TRUE(test::runTask(ann.api().logout()));

    EXPECT_EQ(ann.sync(), SyncState::unauthorized());
    EXPECT_EQ(ann.store().outbox().size(), 2u);
    EXPECT_FALSE(ann.store().lastRejection().has_value());
    ASSERT_EQ(ben.sync(), SyncState::idle());
    EXPECT_TRUE(ben.store().tasks().empty());
}

struct EraseCase {
    const char* name;
    const char* method; // the request in flight when the data is erased
};

void PrintTo(const EraseCase& c, std::ostream* out) {
    *out << c.name;
}

class EraseDuringPass : public SyncIntegration, public ::testing::WithParamInterface<EraseCase> {};

// Signing out erases the local data while a pass may be waiting for the server. The pass must
// end without bringing anything of the old account back into the store or its file.
TEST_P(EraseDuringPass, NothingOfTheOldAccountIsWrittenAfterTheErase) {
    SyncTestClient& ben = addClient();
    ben.store().addProject("On the server", std::nullopt);
    ASSERT_EQ(ben.sync(), SyncState::idle());

    auto transport = std::make_shared<test::RecordingTransport>();
    SyncTestClient& ann = addClient(SyncTestClient::Storage::file, transport);
    ann.store().addTask(TaskDraft("Mine"));
    bool erased = false;
    transport->onSend = [&](const HTTPRequest& request) {
        if (erased || request.method != GetParam().method)
            return;
        erased = true;
        // From the event loop, while the request is on its way.
        QTimer::singleShot(0, &ann.store(), [&] { ann.store().eraseLocalData(); });
    };
    ann.sync();
    ASSERT_TRUE(erased);

    EXPECT_TRUE(ann.store().tasks().empty());
    EXPECT_TRUE(ann.store().projects().empty());
    EXPECT_TRUE(ann.store().outbox().empty());
    EXPECT_FALSE(ann.store().isSyncing());
    EXPECT_FALSE(QFile::exists(ann.snapshotPath()));
}

INSTANTIATE_TEST_SUITE_P(PushOrPull, EraseDuringPass,
                         ::testing::Values(EraseCase{"DuringAWrite", "POST"},
                                           EraseCase{"DuringThePull", "GET"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quilm
