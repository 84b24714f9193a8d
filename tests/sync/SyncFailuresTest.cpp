// How a pass ends when a write or the pull fails, and what it leaves behind.

#include "SyncFixture.h"

#include <string>
#include <vector>

namespace quilm::test {
namespace {

// One row of the table: the name that ends the test's name, the scripted answer to the first
// request of the pass, and the sync state the pass must end in.
struct FailureCase {
    std::string name;
    Step answer;
    SyncState state;
};

// Googletest finds this by argument-dependent lookup and prints a row by its name alone in failure
// messages.
void PrintTo(const FailureCase& row, std::ostream* out) {
    *out << row.name;
}

// A 200 whose reply the transport reports as over its size limit; the row below expects a failed
// pass naming the limit, not a dropped write.
Step tooLarge() {
    Step step = ok(std::string());
    step.tooLarge = true;
    return step;
}

// No row here is the server refusing a write. Faults end offline, 401 ends unauthorized, and the
// rest end failed with the body's message, or "The server answered with HTTP N." when the body has
// none: 429 gives "Slow down.", a bare 408 gives the status text.
std::vector<FailureCase> failureCases() {
    return {
        {"offline", offline(), SyncState::offline()},
        {"connectionLost", ScriptedTransport::fault(Fault::drop), SyncState::offline()},
        {"unauthorized", httpError(401, "unauthorized", "Sign in again."),
         SyncState::unauthorized()},
        {"requestTimeout", ScriptedTransport::reply(408),
         SyncState::failed("The server answered with HTTP 408.")},
        {"tooManyRequests", httpError(429, "rate_limited", "Slow down."),
         SyncState::failed("Slow down.")},
        {"serverError", httpError(500, "internal", "Something broke."),
         SyncState::failed("Something broke.")},
        {"unavailableWithAPage", ScriptedTransport::reply(503, "<html>busy</html>"),
         SyncState::failed("The server answered with HTTP 503.")},
        {"redirect", ScriptedTransport::reply(302),
         SyncState::failed("The server answered with HTTP 302.")},
        // A reply that cannot be read at all is not the server refusing the write.
        {"replyTooLarge", tooLarge(),
         SyncState::failed("The server's reply is larger than 1 GiB.")},
    };
}

// Googletest requires these names to be unique and to hold only letters, digits and underscores.
std::string caseName(const ::testing::TestParamInfo<FailureCase>& info) {
    return info.param.name;
}

// The outbox order w1 then w2 makes "PATCH /v1/tasks/t1" the first request of every pass.
Snapshot twoQueuedWrites() {
    Snapshot snapshot;
    snapshot.rev = 5;
    snapshot.tasks = {task("t1", "Local one"), task("t2", "Local two")};
    snapshot.outbox = {patch("w1", EntityKind::task, "t1", "Local one"),
                       patch("w2", EntityKind::task, "t2", "Local two")};
    return snapshot;
}

class WriteFailureTest : public SyncTest, public ::testing::WithParamInterface<FailureCase> {};

// The failing answer meets w1. The pass must stop there, with no w2 and no pull, and leave the
// queue, rev and file as they were.
TEST_P(WriteFailureTest, EndsThePassAndKeepsTheWriteFirst) {
    const Snapshot saved = twoQueuedWrites();
    QuilmStore& s = open(saved);
    expect(GetParam().answer);

    runSync();

    EXPECT_EQ(s.syncState(), GetParam().state);
    EXPECT_FALSE(s.isSyncing());
    EXPECT_EQ(sent(), std::vector<std::string>{"PATCH /v1/tasks/t1"}) << "nothing after it";
    EXPECT_EQ(s.outbox(), saved.outbox);
    EXPECT_TRUE(s.hasUnsentChanges());
    // Nothing changed, so nothing is saved; the file still holds both writes.
    EXPECT_EQ(storage->saveCalls(), 0u);
    EXPECT_FALSE(s.lastSyncedAt());
    EXPECT_FALSE(s.lastRejection());
    EXPECT_FALSE(s.needsFullSync());
    EXPECT_EQ(s.rev(), 5);

    // The next pass starts with the same write.
    expect(ok(task("t1", "Local one", 6)));
    expect(ok(task("t2", "Local two", 7)));
    expect(ok(delta(7)));
    // The second pass sends w1 again (rev 6), then w2 (rev 7), then a delta pull since 5 that
    // answers with rev 7.
    runSync();
    // sent() keeps the requests of both passes, so the failed PATCH of t1 comes first.
    EXPECT_EQ(sent(), (std::vector<std::string>{"PATCH /v1/tasks/t1", "PATCH /v1/tasks/t1",
                                                "PATCH /v1/tasks/t2", "GET /v1/sync?since=5"}));
    EXPECT_EQ(s.syncState(), SyncState::idle());
    EXPECT_FALSE(s.hasUnsentChanges());
}

INSTANTIATE_TEST_SUITE_P(Statuses, WriteFailureTest, ::testing::ValuesIn(failureCases()), caseName);

class PullFailureTest : public SyncTest, public ::testing::WithParamInterface<FailureCase> {};

// 404 and 403 would drop a write. On the pull they are ordinary failures, and needsFullSync must
// stay false.
std::vector<FailureCase> pullFailureCases() {
    std::vector<FailureCase> rows = failureCases();
    // The pull has no rejections: a refused pull fails like any other status.
    rows.push_back({"refused", httpError(404, "not_found", "No such thing."),
                    SyncState::failed("No such thing.")});
    rows.push_back({"forbidden", ScriptedTransport::reply(403),
                    SyncState::failed("The server answered with HTTP 403.")});
    return rows;
}

// The outbox is empty, so the pull since rev 5 is the pass's only request.
TEST_P(PullFailureTest, EndsThePassAndChangesNothing) {
    Snapshot saved;
    saved.rev = 5;
    saved.tasks = {task("t1")};
    saved.areas = {area("a1")};
    QuilmStore& s = open(saved);
    expect(GetParam().answer);

    runSync();

    EXPECT_EQ(s.syncState(), GetParam().state);
    EXPECT_FALSE(s.isSyncing());
    EXPECT_EQ(sent(), std::vector<std::string>{"GET /v1/sync?since=5"});
    EXPECT_EQ(s.rev(), 5);
    EXPECT_EQ(s.tasks().size(), 1u);
    EXPECT_EQ(s.areas().size(), 1u);
    EXPECT_FALSE(s.needsFullSync());
    EXPECT_FALSE(s.lastRejection());
    EXPECT_FALSE(s.lastSyncedAt());
    EXPECT_EQ(storage->saveCalls(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Statuses, PullFailureTest, ::testing::ValuesIn(pullFailureCases()),
                         caseName);

// Each body is a 200 that does not decode into a sync reply. Each loop opens a fresh store on
// fresh storage, so saveCalls counts from zero.
TEST_F(SyncTest, AnUnreadablePullFailsWithTheDecodingErrorAndChangesNothing) {
    const std::vector<std::string> bodies = {
        R"({"rev":9,"full":true,"tasks":[],"projects":[],"areas":[]})", // a key missing
        "not json",
        "",
        R"({"rev":9,"full":false,"tasks":[{"id":"t9"}],"projects":[],"areas":[],"headings":[]})",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        Snapshot saved;
        saved.rev = 5;
        saved.tasks = {task("t1")};
        QuilmStore& s = open(saved);
        expect(ok(body));

        runSync();

        // Only the kind is checked; the message text comes from the decoder.
        ASSERT_EQ(s.syncState().kind(), SyncState::Kind::failed);
        EXPECT_FALSE(s.syncState().message().empty());
        EXPECT_EQ(s.rev(), 5);
        EXPECT_EQ(s.tasks().size(), 1u);
        EXPECT_EQ(storage->saveCalls(), 0u);
        EXPECT_FALSE(s.lastSyncedAt());
    }
}

// The 404 on w2 drops that write only. w3 still goes out, and the pull that follows is full (no
// since) because the refusal set needsFullSync.
TEST_F(SyncTest, ARefusedWriteIsDroppedAndTheNextPullIsFull) {
    Snapshot saved;
    saved.rev = 5;
    saved.tasks = {task("t1"), task("t2"), task("t3")};
    saved.outbox = {patch("w1", EntityKind::task, "t1"), patch("w2", EntityKind::task, "t2"),
                    patch("w3", EntityKind::task, "t3")};
    QuilmStore& s = open(saved);

    expect(ok(task("t1", "Server one", 6)));
    expect(httpError(404, "not_found", "No such task."));
    // This exchange has a delay, so the check runs on the event loop while the third PATCH waits
    // for its answer.
    expect(ok(task("t3", "Server three", 7)), [&] {
        // While the third write is out: the refusal is already recorded; the pass saves once,
        // when its push ends, not after every write.
        EXPECT_TRUE(s.needsFullSync());
        EXPECT_EQ(s.lastRejection(), std::optional<std::string>("No such task."));
        // flush waits for any save already asked for; a count of zero shows the first two writes
        // caused none.
        s.flush();
        EXPECT_EQ(storage->saveCalls(), 0u);
        EXPECT_EQ(s.syncState(), SyncState::syncing());
    });
    // The full reply at rev 8 leaves out t2, so the store drops its local t2.
    SyncResponse everything = full(8);
    everything.tasks = {task("t1", "Server one", 6), task("t3", "Server three", 7)};
    expect(ok(everything));

    runSync();

    EXPECT_EQ(sent(), (std::vector<std::string>{"PATCH /v1/tasks/t1", "PATCH /v1/tasks/t2",
                                                "PATCH /v1/tasks/t3", "GET /v1/sync"}));
    EXPECT_EQ(s.syncState(), SyncState::idle());
    EXPECT_TRUE(s.lastSyncedAt());
    EXPECT_EQ(s.lastRejection(), std::optional<std::string>("No such task."));
    EXPECT_FALSE(s.needsFullSync());
    EXPECT_EQ(s.rev(), 8);
    EXPECT_TRUE(s.outbox().empty());
    EXPECT_EQ(s.tasks().at("t1").title, "Server one");
    EXPECT_FALSE(s.tasks().contains("t2")) << "the full reply no longer holds it";
    // The push is saved once at its end and the merged pull once more; the writer may have
    // folded the two into one.
    EXPECT_GE(storage->saveCalls(), 1u);
    // Two saves if the push save and the pull save stay apart, one if the writer merged them.
    EXPECT_LE(storage->saveCalls(), 2u);
    EXPECT_FALSE(storage->stored()->needsFullSync);
}

// Every status here is a 4xx outside failureCases (401, 408 and 429 are there). Each refuses the
// write, takes its rejection text from the status because the reply has no body, and leads to a
// full pull. unanswered() == 0 shows both scripted answers were used.
TEST_F(SyncTest, EveryRefusingStatusDropsTheWrite) {
    for (int status : {400, 402, 403, 404, 409, 410, 422, 428, 430, 499}) {
        SCOPED_TRACE(status);
        Snapshot saved;
        saved.rev = 3;
        saved.outbox = {patch("w1", EntityKind::project, "p1")};
        QuilmStore& s = open(saved);
        expect(ScriptedTransport::reply(status));
        expect(ok(full(4)));

        runSync();

        EXPECT_EQ(s.syncState(), SyncState::idle());
        EXPECT_TRUE(s.outbox().empty());
        EXPECT_EQ(s.lastRejection(), std::optional<std::string>("The server answered with HTTP " +
                                                                std::to_string(status) + "."));
        EXPECT_EQ(sent().back(), "GET /v1/sync");
        EXPECT_EQ(unanswered(), 0u);
    }
}

// The refusal empties the outbox and sets needsFullSync before the pull fails offline. The push's
// save must carry both.
TEST_F(SyncTest, APassThatFailsAfterARefusalStillPullsEverythingNextTime) {
    Snapshot saved;
    saved.rev = 12;
    saved.tasks = {task("t1")};
    saved.outbox = {patch("w1", EntityKind::task, "t1")};
    QuilmStore& s = open(saved);
    expect(httpError(422, "invalid", "Title too long."));
    expect(offline());

    runSync();

    EXPECT_EQ(s.syncState(), SyncState::offline());
    EXPECT_TRUE(s.outbox().empty());
    EXPECT_TRUE(s.needsFullSync());
    EXPECT_EQ(s.lastRejection(), std::optional<std::string>("Title too long."));
    ASSERT_TRUE(storage->stored());
    EXPECT_TRUE(storage->stored()->needsFullSync) << "a restart must still pull everything";
    EXPECT_TRUE(storage->stored()->outbox.empty());

    // After a restart, too.
    QuilmStore& reopened = open(*storage->stored());
    // open() replaces the store and storage with ones built from the saved snapshot. A delta pull
    // would carry ?since=12, so the bare path shows the full pull survived the restart.
    expect(ok(full(13)));
    runSync();
    EXPECT_EQ(sent().back(), "GET /v1/sync");
    EXPECT_FALSE(reopened.needsFullSync());
    EXPECT_EQ(reopened.rev(), 13);
    EXPECT_EQ(reopened.syncState(), SyncState::idle());
}

// Both writes succeed with 204 and the pull then fails with 401. The emptied outbox must already
// be in the file.
TEST_F(SyncTest, AnUnauthorizedPullAfterTwoWritesKeepsTheirRemovalSaved) {
    Snapshot saved;
    saved.outbox = {patch("w1", EntityKind::task, "t1"), patch("w2", EntityKind::area, "a1")};
    QuilmStore& s = open(saved);
    expect(noContent());
    expect(noContent());
    expect(httpError(401, "unauthorized", "Token revoked."));

    runSync();

    EXPECT_EQ(s.syncState(), SyncState::unauthorized());
    EXPECT_TRUE(s.outbox().empty());
    ASSERT_TRUE(storage->stored());
    EXPECT_TRUE(storage->stored()->outbox.empty());
    // Once for the whole push, not once per write.
    EXPECT_EQ(storage->saveCalls(), 1u);
    // A pass that fails at the pull does not count as synced.
    EXPECT_FALSE(s.lastSyncedAt());
}

} // namespace
} // namespace quilm::test
