// What happens when the user, another sync() call, sign-out or the store's end comes while a
// request of a pass is in flight.

#include "SyncFixture.h"

#include <string>
#include <vector>

namespace quilm::test {
namespace {

TaskChanges retitle(std::string title) {
    TaskChanges changes;
    changes.title = std::move(title);
    return changes;
}

// Three sync() calls are made while the first pull of a pass is in flight. The first call must
// come back already finished. Together the three calls must add exactly one more cycle to the
// running pass, not three new passes.
TEST_F(SyncTest, SyncDuringAPassReturnsAtOnceAndAsksForOneMoreCycle) {
    QuilmStore& s = open();
    // The lambda runs while this pull, answered with revision 3, is still out. So every sync()
    // inside it lands in the running pass.
    expect(ok(delta(3)), [&] {
        QCoro::Task<void> second = s.sync();
        EXPECT_TRUE(second.isReady()) << "a call during a pass must not wait for it";
        s.sync();
        s.sync();
    });
    // Only one further reply is scripted, for the single extra cycle. Its pull asks from revision
    // 3, the revision the first cycle stored.
    expect(ok(delta(4)));

    runSync();

    // Three extra calls make one extra cycle, not three passes.
    EXPECT_EQ(sent(), (std::vector<std::string>{"GET /v1/sync", "GET /v1/sync?since=3"}));
    // Revision 4 can only come from the second cycle's delta, so the extra cycle did merge its
    // reply.
    EXPECT_EQ(s.rev(), 4);
    EXPECT_EQ(s.syncState(), SyncState::idle());
    EXPECT_FALSE(s.isSyncing());
}

// The outbox holds w1 for t1. The edit to t2, made while w1's PATCH is out, queues a second write
// that this same pass sends before it pulls.
TEST_F(SyncTest, AnEditDuringAWriteIsSentInTheSamePass) {
    Snapshot saved;
    saved.tasks = {task("t1"), task("t2")};
    saved.outbox = {patch("w1", EntityKind::task, "t1")};
    QuilmStore& s = open(saved);
    // The lambda edits t2 while the PATCH for t1 is out. That PATCH is answered with "Server one"
    // at revision 2.
    expect(ok(task("t1", "Server one", 2)), [&] { s.updateTask("t2", retitle("Mine")); });
    expect(ok(task("t2", "Mine", 3)), [&] {
        // The sent write left by its id; the write queued meanwhile is the one now out.
        ASSERT_EQ(s.outbox().size(), 1u);
        EXPECT_EQ(s.outbox().front().entity, EntityRef(EntityKind::task, "t2"));
    });
    expect(ok(delta(3)));

    runSync();

    // Writes go out in queue order before the single pull. The write queued mid-pass did not wait
    // for another pass.
    EXPECT_EQ(sent(), (std::vector<std::string>{"PATCH /v1/tasks/t1", "PATCH /v1/tasks/t2",
                                                "GET /v1/sync"}));
    EXPECT_TRUE(s.outbox().empty());
    // No later write for t1 is queued, so its write reply is stored as it came.
    EXPECT_EQ(s.tasks().at("t1").title, "Server one");
    EXPECT_EQ(s.tasks().at("t2").rev, 3);
}

// Here the record is edited while its own write is out, so the reply to that write is already
// stale when it arrives.
TEST_F(SyncTest, AReplyIsNotAppliedOverAnEditMadeWhileItWasInFlight) {
    Snapshot saved;
    saved.tasks = {task("t1", "First")};
    saved.outbox = {patch("w1", EntityKind::task, "t1", "First")};
    QuilmStore& s = open(saved);
    // The reply to w1 carries the old title at revision 2, while the user has already retitled t1
    // to "Second".
    expect(ok(task("t1", "First", 2)), [&] { s.updateTask("t1", retitle("Second")); });
    // This runs while the second PATCH is out. t1 still has revision 1 and "Second", so the
    // revision 2 reply was dropped because a later write for t1 was waiting.
    expect(ok(task("t1", "Second", 3)), [&] {
        EXPECT_EQ(s.tasks().at("t1").title, "Second");
        EXPECT_EQ(s.tasks().at("t1").rev, 1);
    });
    expect(ok(delta(3)));

    runSync();

    EXPECT_EQ(s.tasks().at("t1").title, "Second");
    // The reply to the second write, revision 3, is stored, since no write for t1 is queued after
    // it.
    EXPECT_EQ(s.tasks().at("t1").rev, 3);
}

// During a full pull, records edited while it was out keep their local copy. Everything else
// follows the full reply: records it lacks go, records it brings replace the local ones.
TEST_F(SyncTest, RecordsEditedDuringAFullPullKeepTheirLocalVersions) {
    Snapshot saved;
    saved.rev = 4;
    saved.tasks = {task("A", "Local A"), task("C", "Local C"), task("D", "Only here")};
    // Area A shares its id with task A, to show that protection from the task write is keyed by
    // kind as well as id.
    saved.areas = {area("B", "Local B"), area("E", "Only here"), area("A", "Area A")};
    saved.projects = {project("P")};
    saved.headings = {heading("H", "P")};
    QuilmStore& s = open(saved);

    SyncResponse reply = full(10);
    reply.tasks = {task("A", "Server A", 9), task("C", "Server C", 9)};
    reply.areas = {area("B", "Server B", 9), area("F", "Server F", 9),
                   area("A", "Server area A", 9)};
    TaskChanges mine = retitle("Mine A");
    // Both edits run while the full pull is out, so each queues a write before the reply is
    // merged.
    expect(ok(reply), [&] {
        s.updateTask("A", mine);
        s.renameArea("B", "Mine B");
    });
    // The writes queued during the pull make the pass run one more cycle.
    expect(noContent(), [&] {
        EXPECT_EQ(s.tasks().at("A").title, "Mine A");
        EXPECT_EQ(s.areas().at("B").title, "Mine B");
        // A write about task A does not protect area A.
        EXPECT_EQ(s.areas().at("A").title, "Server area A");
        EXPECT_EQ(s.tasks().at("C").title, "Server C");
        // D, E, the project and the heading are absent from the full reply, so the merge removed
        // them.
        EXPECT_FALSE(s.tasks().contains("D"));
        EXPECT_FALSE(s.areas().contains("E"));
        EXPECT_TRUE(s.areas().contains("F"));
        EXPECT_TRUE(s.projects().empty());
        EXPECT_TRUE(s.headings().empty());
        EXPECT_EQ(s.rev(), 10);
    });
    // The first noContent answers area B's write. The extra cycle then pulls from revision 10 and
    // gets 12.
    expect(noContent());
    expect(ok(delta(12)));

    runSync();

    // The order is: the pull, then the writes queued during it, then a pull from the revision the
    // merge stored.
    EXPECT_EQ(sent(), (std::vector<std::string>{"GET /v1/sync?since=4", "PATCH /v1/tasks/A",
                                                "PATCH /v1/areas/B", "GET /v1/sync?since=10"}));
    EXPECT_EQ(s.tasks().at("A").title, "Mine A");
    EXPECT_EQ(s.areas().at("B").title, "Mine B");
    EXPECT_EQ(s.syncState(), SyncState::idle());
}

// The delta brings t1 at revision 5, but an edit to t1 was queued while the delta was out. The
// merge skips t1 and the edit's write is sent after.
TEST_F(SyncTest, AnEditDuringADeltaPullIsNotOverwritten) {
    Snapshot saved;
    saved.rev = 4;
    saved.tasks = {task("t1", "Local")};
    QuilmStore& s = open(saved);
    SyncResponse reply = delta(5);
    reply.tasks = {task("t1", "Server", 5)};
    expect(ok(reply), [&] { s.updateTask("t1", retitle("Mine")); });
    // The write for "Mine" is answered at revision 6, and that reply is what ends up stored.
    expect(ok(task("t1", "Mine", 6)));
    expect(ok(delta(6)));

    runSync();

    EXPECT_EQ(s.tasks().at("t1").title, "Mine");
    EXPECT_EQ(s.tasks().at("t1").rev, 6);
}

// open(true) turns on the auto sync the test names refer to. addTask queues a POST and schedules a
// sync, and settle() lets that sync run.
TEST_F(SyncTest, AnEditStartsASyncThatSendsIt) {
    QuilmStore& s = open(true);
    // Two replies are scripted: one for the POST of the new task and one for the pull that
    // follows.
    expect(noContent());
    expect(ok(delta(1)));
    const QuilmTask added = s.addTask(TaskDraft("Hello"));
    EXPECT_FALSE(s.isSyncing()) << "the sync runs after the edit has returned";

    settle();

    ASSERT_EQ(sent().size(), 2u);
    EXPECT_EQ(sent()[0], "POST /v1/tasks");
    EXPECT_TRUE(s.outbox().empty());
    EXPECT_EQ(s.syncState(), SyncState::idle());
    EXPECT_TRUE(s.tasks().contains(added.id));
}

// With auto sync on, the edit calls sync() while the pass's pull is out. That call adds one cycle:
// the PATCH, then a pull from revision 3.
TEST_F(SyncTest, EditsDuringAPassWithAutoSyncRunAnotherCycle) {
    Snapshot saved;
    saved.rev = 2;
    saved.tasks = {task("t1")};
    QuilmStore& s = open(saved, true);
    // The edit queues a write and calls sync(), which finds the pass running.
    expect(ok(delta(3)), [&] { s.updateTask("t1", retitle("Mine")); });
    expect(ok(task("t1", "Mine", 4)));
    expect(ok(delta(4)));

    runSync();
    // settle() drains anything the edit scheduled. unanswered() being 0 shows no request went out
    // beyond the three scripted replies.
    settle();

    EXPECT_EQ(sent(), (std::vector<std::string>{"GET /v1/sync?since=2", "PATCH /v1/tasks/t1",
                                                "GET /v1/sync?since=3"}));
    EXPECT_EQ(unanswered(), 0u);
    EXPECT_TRUE(s.outbox().empty());
}

// The first request fails offline, so the pass stops. The write queued mid-pass stays behind w1,
// and the sync() the edit asked for starts nothing more.
TEST_F(SyncTest, AnEditDuringAFailingPassWaitsForTheNextSync) {
    Snapshot saved;
    saved.tasks = {task("t1"), task("t2")};
    saved.outbox = {patch("w1", EntityKind::task, "t1")};
    QuilmStore& s = open(saved, true);
    expect(offline(), [&] { s.updateTask("t2", retitle("Mine")); });

    runSync();
    settle();

    EXPECT_EQ(sent().size(), 1u) << "the failing pass runs no further cycle";
    EXPECT_EQ(s.syncState(), SyncState::offline());
    ASSERT_EQ(s.outbox().size(), 2u);
    EXPECT_EQ(s.outbox().back().entity, EntityRef(EntityKind::task, "t2"));

    // The next pass sends both writes and then the pull, giving 1 + 3 = 4 requests in all.
    expect(noContent());
    expect(noContent());
    expect(ok(delta(1)));
    runSync();
    EXPECT_EQ(sent().size(), 4u);
    EXPECT_TRUE(s.outbox().empty());
}

// Signing out erases the store while a request may be out: nothing of the old account may come
// back into the erased store or its file.
TEST_F(SyncTest, ErasingDuringAWriteEndsThePassWithoutATrace) {
    Snapshot saved;
    saved.rev = 8;
    saved.tasks = {task("t1")};
    // Two writes are queued, so a second PATCH would follow if the pass went on after the erase.
    saved.outbox = {patch("w1", EntityKind::task, "t1"), patch("w2", EntityKind::task, "t1")};
    QuilmStore& s = open(saved);
    // The erase runs while the first PATCH is out, and its reply, at revision 9, arrives
    // afterwards.
    expect(ok(task("t1", "Server", 9)), [&] { s.eraseLocalData(); });

    runSync();

    EXPECT_EQ(sent().size(), 1u) << "nothing more is sent after the erase";
    EXPECT_TRUE(s.tasks().empty());
    EXPECT_TRUE(s.outbox().empty());
    EXPECT_EQ(s.rev(), 0);
    // Neither the late reply nor the end of the pass may save. That is why storage shows no
    // snapshot and no save call at all.
    EXPECT_FALSE(storage->stored()) << "the erased snapshot must stay erased";
    EXPECT_EQ(storage->saveCalls(), 0u);
    EXPECT_FALSE(s.isSyncing());
    // The pass must leave the syncing state even though it ended by the erase rather than by a
    // reply.
    EXPECT_NE(s.syncState(), SyncState::syncing());
    EXPECT_FALSE(s.lastSyncedAt());
}

TEST_F(SyncTest, ErasingDuringAPullMergesNothing) {
    Snapshot saved;
    saved.rev = 8;
    saved.tasks = {task("t1")};
    QuilmStore& s = open(saved);
    // The full reply reaches an erased store. Its tasks, its area and revision 9 must all be
    // ignored.
    SyncResponse reply = full(9);
    reply.tasks = {task("t1"), task("t2")};
    reply.areas = {area("a1")};
    expect(ok(reply), [&] { s.eraseLocalData(); });

    runSync();

    EXPECT_TRUE(s.tasks().empty());
    EXPECT_TRUE(s.areas().empty());
    EXPECT_EQ(s.rev(), 0);
    EXPECT_FALSE(storage->stored());
    EXPECT_EQ(storage->saveCalls(), 0u);
    EXPECT_FALSE(s.isSyncing());
    EXPECT_FALSE(s.lastSyncedAt());
}

// An edit queues its sync for the next turn of the event loop; a sign-out right after it must
// not let that sync pull the account back or write the snapshot again.
TEST_F(SyncTest, ASyncQueuedBeforeAnEraseNeverRuns) {
    // With auto sync on, the add schedules a sync. flush() runs before the erase, and the save
    // count is taken after it, so the later check counts only saves made after the erase.
    QuilmStore& s = open(true);
    s.addTask(TaskDraft("Hello"));
    s.flush();
    const std::size_t saves = storage->saveCalls();
    s.eraseLocalData();

    // settle() gives the sync queued before the erase its turn. The next lines try an edit and an
    // explicit pass on the erased store.
    settle();
    s.addTask(TaskDraft("After"));
    runSync();
    settle();

    // Nothing at all is sent: neither the queued sync, nor the add after the erase, nor runSync()
    // started a request.
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(storage->saveCalls(), saves);
    EXPECT_FALSE(storage->stored());
    EXPECT_EQ(s.syncState(), SyncState::idle());
}

TEST_F(SyncTest, AnErasedStoreStartsNoPassWhileTheOldReplyIsStillOut) {
    Snapshot saved;
    saved.rev = 8;
    saved.tasks = {task("t1")};
    saved.outbox = {patch("w1", EntityKind::task, "t1")};
    QuilmStore& s = open(saved);
    // The sync() call made just after the erase is kept here and run only once the old pass has
    // finished.
    QCoro::Task<void> fresh;
    expect(ok(task("t1", "Old account", 9)), [&] {
        s.eraseLocalData();
        fresh = s.sync();
    });

    runSync();
    // Running the kept task after the old pass must still send nothing. The only request ever sent
    // is the first PATCH.
    runTask(std::move(fresh));

    EXPECT_EQ(sent(), (std::vector<std::string>{"PATCH /v1/tasks/t1"}));
    EXPECT_EQ(s.rev(), 0);
    EXPECT_TRUE(s.tasks().empty()) << "the old pass's reply must not be stored";
    EXPECT_EQ(s.syncState(), SyncState::idle());
    EXPECT_FALSE(storage->stored());
}

TEST_F(SyncTest, AStoreDestroyedDuringARequestIsNotTouchedAfterwards) {
    // Both request kinds are covered: a write when the outbox has one, otherwise the first request
    // is the pull.
    for (bool duringPull : {false, true}) {
        SCOPED_TRACE(duringPull ? "during the pull" : "during a write");
        Snapshot saved;
        saved.tasks = {task("t1")};
        if (!duringPull)
            saved.outbox = {patch("w1", EntityKind::task, "t1")};
        open(saved);
        // The count is taken after open(), so exactly one more request means only the interrupted
        // one was sent.
        const std::size_t before = transport->requests().size();
        SyncResponse reply = full(3);
        reply.tasks = {task("t1", "Server", 3)};
        Step answer = duringPull ? ok(reply) : ok(task("t1", "Server", 3));
        // store.reset() destroys the fixture's store while the request is out. Its reply must find
        // nothing to write into.
        expect(std::move(answer), [&] { store.reset(); });

        runSync();

        EXPECT_FALSE(store);
        EXPECT_EQ(transport->requests().size(), before + 1);
        EXPECT_EQ(storage->saveCalls(), 0u);
    }
}

} // namespace
} // namespace quilm::test
