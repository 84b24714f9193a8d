// What a pass stores: the server's copies of written records, and the pulls, full and delta.

#include "StoreChangeLog.h"
#include "SyncFixture.h"

#include <QSignalSpy>

#include <functional>
#include <string>
#include <vector>

namespace quilm::test {
namespace {

// Each row gives the write reply to script, a name used both as the test name and by PrintTo, and
// whether the reply's title should replace "Local".
struct ReplyCase {
    std::string name;
    Step answer;
    bool applied;
};

// This lets gtest print a failing row by its name rather than by its raw bytes.
void PrintTo(const ReplyCase& row, std::ostream* out) {
    *out << row.name;
}

class WriteReplyTest : public SyncTest, public ::testing::WithParamInterface<ReplyCase> {};

// A single PATCH for t1 is followed by a pull. Whatever the body of the write reply, the pass ends
// idle, with no rejection and an empty outbox, and t1 is the only task.
TEST_P(WriteReplyTest, OnlyTheRecordItselfIsTakenAndNothingElseFails) {
    Snapshot saved;
    saved.tasks = {task("t1", "Local")};
    saved.outbox = {patch("w1", EntityKind::task, "t1", "Local")};
    QuilmStore& s = open(saved);
    expect(GetParam().answer);
    expect(ok(delta(2)));

    runSync();

    EXPECT_EQ(s.syncState(), SyncState::idle());
    EXPECT_FALSE(s.lastRejection());
    EXPECT_TRUE(s.outbox().empty());
    EXPECT_EQ(s.tasks().size(), 1u);
    EXPECT_EQ(s.tasks().at("t1").title, GetParam().applied ? "Server" : "Local");
}

// Only a bare task object for t1, with status 200 or 201, is stored. An empty body, text, a
// wrapped object, a project's shape or an object with only id and title all leave "Local", and
// none of them fails the pass.
INSTANTIATE_TEST_SUITE_P(
    Bodies, WriteReplyTest,
    ::testing::Values(
        ReplyCase{"theRecord", ok(task("t1", "Server", 2)), true},
        ReplyCase{"createdWith201", ScriptedTransport::json(201, json(task("t1", "Server", 2))),
                  true},
        ReplyCase{"noContent", noContent(), false}, ReplyCase{"emptyOk", ok(std::string()), false},
        ReplyCase{"notJSON", ok(std::string("done")), false},
        ReplyCase{"wrapped", ok(R"({"task":)" + json(task("t1", "Server", 2)) + "}"), false},
        ReplyCase{"anotherKind", ok(project("t1", "Server", 2)), false},
        ReplyCase{"keyMissing", ok(std::string(R"({"id":"t1","title":"Server"})")), false}),
    [](const auto& info) { return info.param.name; });

// One id, x, exists in three kinds. Each write reply is stored in the table of its write's
// EntityKind, and the tasks table stays empty.
TEST_F(SyncTest, AWriteReplyGoesIntoTheTableOfItsKind) {
    Snapshot saved;
    saved.projects = {project("x", "Local")};
    saved.areas = {area("x", "Local")};
    saved.headings = {heading("x", "x", "Local")};
    saved.outbox = {patch("w1", EntityKind::project, "x"), patch("w2", EntityKind::area, "x"),
                    patch("w3", EntityKind::heading, "x")};
    QuilmStore& s = open(saved);
    expect(ok(project("x", "Server project", 2)));
    expect(ok(area("x", "Server area", 3)));
    expect(ok(heading("x", "x", "Server heading", 4)));
    expect(ok(delta(4)));

    runSync();

    EXPECT_EQ(s.projects().at("x").title, "Server project");
    EXPECT_EQ(s.areas().at("x").title, "Server area");
    EXPECT_EQ(s.headings().at("x").title, "Server heading");
    EXPECT_TRUE(s.tasks().empty());
}

// A write for the trash kind gets a reply that parses as a task, yet nothing is added to the
// tasks.
TEST_F(SyncTest, TheReplyToEmptyingTheTrashIsNeverApplied) {
    Snapshot saved;
    PendingWrite empty;
    empty.id = "w1";
    empty.method = "POST";
    empty.path = "/v1/trash/empty";
    empty.entity = EntityRef(EntityKind::trash, "trash");
    saved.outbox = {empty};
    QuilmStore& s = open(saved);
    expect(ok(task("trash", "Looks like a task", 2)));
    expect(ok(delta(2)));

    runSync();

    EXPECT_TRUE(s.tasks().empty());
    EXPECT_EQ(s.syncState(), SyncState::idle());
}

// Two writes for t1 are queued. The reply to the first, at revision 6, is not stored while the
// second still waits; the reply to the second, at revision 7, is stored.
TEST_F(SyncTest, AReplyIsNotAppliedWhileALaterWriteOfTheRecordWaits) {
    Snapshot saved;
    saved.tasks = {task("t1", "Second title")};
    saved.outbox = {patch("w1", EntityKind::task, "t1", "First title"),
                    patch("w2", EntityKind::task, "t1", "Second title")};
    QuilmStore& s = open(saved);
    expect(ok(task("t1", "First title", 6)));
    expect(ok(task("t1", "Second title", 7)), [&] {
        EXPECT_EQ(s.tasks().at("t1").title, "Second title");
        EXPECT_EQ(s.tasks().at("t1").rev, 1) << "the first reply must not be stored";
    });
    expect(ok(delta(7)));

    runSync();

    EXPECT_EQ(s.tasks().at("t1").title, "Second title");
    EXPECT_EQ(s.tasks().at("t1").rev, 7);
}

// The first pull has no since, and the second asks from the revision 7 the first one stored.
TEST_F(SyncTest, AFreshStorePullsWithoutSinceAndAStoredRevisionIsAskedFrom) {
    QuilmStore& s = open();
    expect(ok(delta(7)));
    runSync();
    expect(ok(delta(9)));
    runSync();

    EXPECT_EQ(sent(), (std::vector<std::string>{"GET /v1/sync", "GET /v1/sync?since=7"}));
    EXPECT_EQ(s.rev(), 9);
}

// Revisions are not compared here either. The stored 50 is replaced by 12 in memory and on disk,
// and the next pull asks since=12.
TEST_F(SyncTest, ALowerReplyRevisionReplacesTheStoredOne) {
    Snapshot saved;
    saved.rev = 50;
    QuilmStore& s = open(saved);
    expect(ok(delta(12)));
    runSync();
    EXPECT_EQ(s.rev(), 12);
    ASSERT_TRUE(storage->stored());
    EXPECT_EQ(storage->stored()->rev, 12);

    expect(ok(delta(13)));
    runSync();
    EXPECT_EQ(sent().back(), "GET /v1/sync?since=12");
}

// A delta replaces only the records it brings and adds new ones. t2, a2 and the heading are kept,
// so storage ends with 3 tasks.
TEST_F(SyncTest, ADeltaReplyReplacesWhatItBringsAndKeepsTheRest) {
    Snapshot saved;
    saved.rev = 4;
    saved.tasks = {task("t1", "Old"), task("t2", "Kept")};
    saved.areas = {area("a1", "Old"), area("a2", "Kept")};
    saved.headings = {heading("h1", "p1", "Kept")};
    QuilmStore& s = open(saved);
    SyncResponse reply = delta(6);
    // An older revision than the local copy still wins: revisions are not compared.
    QuilmTask older = task("t1", "From server", 0);
    reply.tasks = {older, task("t3", "New")};
    reply.areas = {area("a1", "From server")};
    expect(ok(reply));

    runSync();

    EXPECT_EQ(s.tasks().at("t1"), older);
    EXPECT_EQ(s.tasks().at("t2").title, "Kept");
    EXPECT_EQ(s.tasks().at("t3").title, "New");
    EXPECT_EQ(s.areas().at("a1").title, "From server");
    EXPECT_EQ(s.areas().at("a2").title, "Kept");
    EXPECT_EQ(s.headings().size(), 1u);
    ASSERT_TRUE(storage->stored());
    EXPECT_EQ(storage->stored()->tasks.size(), 3u);
}

// The full reply has no headings, so the headings table is emptied too. Every other table holds
// exactly what the reply sent.
TEST_F(SyncTest, AFullReplyReplacesEveryTable) {
    Snapshot saved;
    saved.rev = 4;
    saved.tasks = {task("t1", "Old"), task("gone")};
    saved.projects = {project("p1"), project("gone")};
    saved.areas = {area("gone")};
    saved.headings = {heading("gone", "p1")};
    QuilmStore& s = open(saved);
    SyncResponse reply = full(9);
    reply.tasks = {task("t1", "Server")};
    reply.projects = {project("p1", "Server")};
    reply.areas = {area("a9")};
    expect(ok(reply));

    runSync();

    EXPECT_EQ(s.tasks().size(), 1u);
    EXPECT_EQ(s.tasks().at("t1").title, "Server");
    EXPECT_EQ(s.projects().size(), 1u);
    EXPECT_EQ(s.areas().size(), 1u);
    EXPECT_TRUE(s.areas().contains("a9"));
    EXPECT_TRUE(s.headings().empty());
    EXPECT_EQ(s.rev(), 9);
}

// Purged records leave the store, while records that are only trashed stay with their deletedAt.
TEST_F(SyncTest, PurgedTasksAndProjectsLeaveTheStoreTrashedOnesStay) {
    Snapshot saved;
    saved.rev = 4;
    saved.tasks = {task("t1"), task("t2")};
    saved.projects = {project("p1"), project("p2")};
    // w1 writes t5, which no local table holds.
    saved.outbox = {patch("w1", EntityKind::task, "t5")};
    QuilmStore& s = open(saved);

    // The reply to a write is stored even when it says purged...
    QuilmTask purgedByWrite = task("t5", "", 5);
    purgedByWrite.purged = true;
    // The reply arrives with purged set. While it is out, t5 is still absent locally.
    expect(ok(purgedByWrite), [&] { EXPECT_FALSE(s.tasks().contains("t5")); });
    // ...and the next merged pull drops it, though the pull does not name it.
    SyncResponse reply = delta(6);
    QuilmTask purgedTask = task("t1", "", 6);
    purgedTask.purged = true;
    Project purgedProject = project("p1", "", 6);
    purgedProject.purged = true;
    Project trashedProject = project("p2", "", 6);
    trashedProject.deletedAt = "2025-02-01T00:00:00.000Z";
    reply.tasks = {purgedTask};
    reply.projects = {purgedProject, trashedProject};
    // While the pull is out, t5 is present: the purged write reply was stored.
    expect(ok(reply), [&] { EXPECT_TRUE(s.tasks().contains("t5")); });

    runSync();

    EXPECT_FALSE(s.tasks().contains("t1"));
    EXPECT_FALSE(s.tasks().contains("t5"));
    EXPECT_TRUE(s.tasks().contains("t2"));
    EXPECT_FALSE(s.projects().contains("p1"));
    ASSERT_TRUE(s.projects().contains("p2"));
    EXPECT_TRUE(s.projects().at("p2").deletedAt);
    ASSERT_TRUE(storage->stored());
    // Storage ends with only t2 and p2, matching the store in memory.
    EXPECT_EQ(storage->stored()->tasks.size(), 1u);
    EXPECT_EQ(storage->stored()->projects.size(), 1u);
}

// A purged record in a full reply is not inserted.
TEST_F(SyncTest, APurgedRecordInAFullReplyIsNotKept) {
    QuilmStore& s = open();
    SyncResponse reply = full(3);
    QuilmTask purged = task("t1");
    purged.purged = true;
    reply.tasks = {purged, task("t2")};
    expect(ok(reply));

    runSync();

    EXPECT_EQ(s.tasks().size(), 1u);
    EXPECT_TRUE(s.tasks().contains("t2"));
}

// The views redraw on every change signal: a merge tells each table's readers once, after it has
// finished, and tells nothing to the readers of a table it left as it was.
TEST_F(SyncTest, AMergeNotifiesOncePerChangedTable) {
    Snapshot saved;
    saved.rev = 4;
    saved.areas = {area("gone")};
    saved.headings = {heading("h1", "p1")};
    QuilmStore& s = open(saved);
    SyncResponse reply = full(9);
    // The reply has 1000 tasks with one purged, so 999 are kept. There are two projects, and no
    // area because "gone" is not in the reply. The heading is unchanged, so its signal must not
    // fire.
    for (int n = 0; n < 1000; ++n)
        reply.tasks.push_back(task("t" + std::to_string(n)));
    reply.tasks[7].purged = true;
    reply.projects = {project("p1"), project("p2")};
    reply.headings = {heading("h1", "p1")};
    expect(ok(reply));
    QSignalSpy tasksSpy(&s, &QuilmStore::tasksChanged);
    QSignalSpy projectsSpy(&s, &QuilmStore::projectsChanged);
    QSignalSpy areasSpy(&s, &QuilmStore::areasChanged);
    QSignalSpy headingsSpy(&s, &QuilmStore::headingsChanged);
    // The signal comes once the merge is complete: its readers see the whole result.
    std::vector<std::size_t> seen;
    // This slot reads all three sizes when tasksChanged fires. 999 + 2 + 0 shows that projects and
    // areas were already merged by then.
    QObject::connect(&s, &QuilmStore::tasksChanged, [&] {
        seen.push_back(s.tasks().size() + s.projects().size() + s.areas().size());
    });

    runSync();

    EXPECT_EQ(seen, (std::vector<std::size_t>{999 + 2 + 0}));
    EXPECT_EQ(tasksSpy.count(), 1);
    EXPECT_EQ(projectsSpy.count(), 1);
    EXPECT_EQ(areasSpy.count(), 1);
    EXPECT_EQ(headingsSpy.count(), 0);

    // A pull that brings nothing new tells no one.
    SyncResponse same = delta(10);
    // The delta repeats a copy already stored, so no table changes and no signal fires.
    same.tasks = {reply.tasks[0]};
    expect(ok(same));
    runSync();
    EXPECT_EQ(tasksSpy.count(), 1);
    EXPECT_EQ(projectsSpy.count(), 1);
}

// A row holds the snapshot to open, the replies to script in order, and the lines StoreChangeLog
// is expected to record.
struct MergeChangeCase {
    std::string name;
    Snapshot saved;
    std::vector<Step> answers;
    // The signals as StoreChangeLog writes them down.
    std::vector<std::string> heard;
};

void PrintTo(const MergeChangeCase& row, std::ostream* out) {
    *out << row.name;
}

// Every snapshot is at revision 4 with area a1, so a full reply without a1 would remove it. The
// full cases below send a1 for that reason.
Snapshot savedWith(std::vector<QuilmTask> tasks, std::vector<Project> projects = {},
                   std::vector<Heading> headings = {}, std::vector<PendingWrite> outbox = {}) {
    Snapshot saved;
    saved.rev = 4;
    saved.tasks = std::move(tasks);
    saved.projects = std::move(projects);
    saved.areas = {area("a1")};
    saved.headings = std::move(headings);
    saved.outbox = std::move(outbox);
    return saved;
}

// A record is changed inside an expression; it is taken by value, so the caller's copy is left
// untouched.
template <class Record> Record with(Record record, std::function<void(Record&)> change) {
    change(record);
    return record;
}

// Either full(9) or delta(9) is built from the given tables. Headings are never set, so a full
// reply from this empties the headings.
SyncResponse pulled(bool isFull, std::vector<QuilmTask> tasks, std::vector<Project> projects = {},
                    std::vector<Area> areas = {}) {
    SyncResponse reply = isFull ? full(9) : delta(9);
    reply.tasks = std::move(tasks);
    reply.projects = std::move(projects);
    reply.areas = std::move(areas);
    return reply;
}

// The two trash stamps differ only in their seconds, so a comparison can tell a local stamp from a
// server one.
constexpr const char* localTrash = "2025-02-01T00:00:00.000Z";
constexpr const char* serverTrash = "2025-02-01T00:00:01.000Z";

// Builds a task in a project carrying a given trash stamp.
QuilmTask inProject(QuilmTask task, std::string projectId, const char* trashedAt) {
    task.projectId = std::move(projectId);
    task.deletedAt = trashedAt;
    return task;
}

// Builds project p1, trashed with the given stamp at the given revision.
Project trashedProject(const char* trashedAt, std::int64_t rev) {
    Project trashed = project("p1", "", rev);
    trashed.deletedAt = trashedAt;
    return trashed;
}

class MergeChangeTest : public SyncTest, public ::testing::WithParamInterface<MergeChangeCase> {};

TEST_P(MergeChangeTest, NamesWhatTheMergeInsertedUpdatedAndRemoved) {
    QuilmStore& s = open(GetParam().saved);
    for (const Step& answer : GetParam().answers)
        expect(answer);
    // The log watches these ids, and log.lines holds what it wrote down during the pass.
    StoreChangeLog log(s, {"t1", "t2", "t9", "p1", "a1", "h1"});

    runSync();

    EXPECT_EQ(s.syncState(), SyncState::idle());
    EXPECT_EQ(log.lines, GetParam().heard);
}

// As the case names show, + marks an insert, ~ an update and - a removal. In two cases t1 is
// updated although no task was sent: the project's server stamp reaches its task. A purged new
// record yields no lines.
INSTANTIATE_TEST_SUITE_P(
    Replies, MergeChangeTest,
    ::testing::Values(
        MergeChangeCase{"deltaWithANewAndAChangedTask",
                        savedWith({task("t1"), task("t2")}),
                        {ok(pulled(false, {task("t1", "Renamed", 2), task("t9")}))},
                        {"task +[t9] ~[t1]", "tasksChanged"}},
        MergeChangeCase{
            "deltaWithTheSameCopy", savedWith({task("t1")}), {ok(pulled(false, {task("t1")}))}, {}},
        MergeChangeCase{
            "deltaWithAPurgedTask",
            savedWith({task("t1"), task("t2")}),
            {ok(pulled(false, {with<QuilmTask>(task("t1", "", 2),
                                               [](QuilmTask& t) { t.purged = true; })}))},
            {"task -[t1]", "tasksChanged"}},
        MergeChangeCase{"fullWithoutATask",
                        savedWith({task("t1"), task("t2")}),
                        {ok(pulled(true, {task("t1"), task("t9")}, {}, {area("a1")}))},
                        {"task +[t9] -[t2]", "tasksChanged"}},
        MergeChangeCase{
            "fullWithAPurgedNewTask",
            savedWith({task("t1")}),
            {ok(pulled(true,
                       {task("t1"),
                        with<QuilmTask>(task("t9"), [](QuilmTask& t) { t.purged = true; })},
                       {}, {area("a1")}))},
            {}},
        MergeChangeCase{"fullAcrossTables",
                        savedWith({task("t1")}, {}, {heading("h1", "p1")}),
                        {ok(pulled(true, {task("t1")}, {project("p1")}, {area("a1", "Work", 2)}))},
                        {"project +[p1]", "projectsChanged", "area ~[a1]", "areasChanged",
                         "heading -[h1]", "headingsChanged"}},
        MergeChangeCase{"serverTrashStampOfAProject",
                        savedWith({inProject(task("t1"), "p1", localTrash), task("t2")},
                                  {trashedProject(localTrash, 1)}),
                        {ok(pulled(false, {}, {trashedProject(serverTrash, 2)}))},
                        {"task ~[t1]", "tasksChanged", "project ~[p1]", "projectsChanged"}},
        MergeChangeCase{
            "writeReply",
            savedWith({task("t1")}, {}, {}, {patch("w1", EntityKind::task, "t1", "Server")}),
            {ok(task("t1", "Server", 2)), ok(pulled(false, {}))},
            {"task ~[t1]", "tasksChanged"}},
        MergeChangeCase{"writeReplyOfAProjectWithTheServerTrashStamp",
                        savedWith({inProject(task("t1"), "p1", localTrash)},
                                  {trashedProject(localTrash, 1)}, {},
                                  {patch("w1", EntityKind::project, "p1")}),
                        {ok(trashedProject(serverTrash, 2)), ok(pulled(false, {}))},
                        {"task ~[t1]", "tasksChanged", "project ~[p1]", "projectsChanged"}}),
    [](const auto& info) { return info.param.name; });

// A view that commits an edit when its list is redrawn edits from inside the change signal;
// the merge must neither read the outbox that the edit grows nor lose the edit.
TEST_F(SyncTest, AnEditMadeFromAChangeSignalDuringAMergeIsKept) {
    // An edit made from inside a change signal during a merge must be kept and sent, and it must
    // not disturb the merge.
    Snapshot saved;
    saved.rev = 4;
    saved.tasks = {task("t1")};
    QuilmStore& s = open(saved);
    SyncResponse reply = delta(5);
    // t1 comes last, so that the merge still looks it up after the slot has edited.
    for (int n = 30; n >= 1; --n)
        reply.tasks.push_back(task("t" + std::to_string(n), "Server"));
    TaskChanges rename;
    rename.title = "Mine";
    // t1's edit is pending while the pull is out, so the merge must skip it.
    bool armed = false;
    expect(ok(reply), [&] {
        s.updateTask("t1", rename);
        armed = true;
    });
    std::vector<std::string> added;
    QObject::connect(&s, &QuilmStore::tasksChanged, [&] {
        if (armed) {
            armed = false;
            for (int n = 0; n < 20; ++n)
                added.push_back(s.addTask(TaskDraft("Added " + std::to_string(n))).id);
        }
    });
    // There are 21 write replies, one for t1's PATCH and one for each of the 20 added tasks, then
    // the pull of the extra cycle.
    for (int n = 0; n < 21; ++n)
        expect(noContent());
    expect(ok(delta(6)));

    runSync();

    ASSERT_EQ(added.size(), 20u);
    for (const std::string& id : added)
        EXPECT_TRUE(s.tasks().contains(id));
    EXPECT_EQ(s.tasks().at("t1").title, "Mine");
    EXPECT_EQ(s.tasks().at("t2").title, "Server");
    // The 30 server tasks plus the 20 added tasks make 50.
    EXPECT_EQ(s.tasks().size(), 50u);
    EXPECT_TRUE(s.outbox().empty());
    EXPECT_EQ(unanswered(), 0u);
}

// The server trashes a project's tasks with its own stamp and answers the project with it; the
// local tasks still carry the local one. A restore, even offline, must bring them back.
TEST_F(SyncTest, ARestoredProjectBringsBackItsTasksWhateverCopyTheServerSent) {
    // Restoring a project must clear its tasks' trash whichever stamp they carry.
    Snapshot saved;
    saved.rev = 4;
    saved.projects = {project("p")};
    saved.tasks = {task("t1"), task("t2"), task("own")};
    for (QuilmTask& t : saved.tasks)
        t.projectId = "p";
    // "own" was trashed separately before, with its own stamp, so the restore must leave it
    // trashed.
    saved.tasks[2].deletedAt = "2025-01-02T00:00:00.000Z";
    QuilmStore& s = open(saved);
    // trashProject stamps locally and queues the write that the server answers with its own stamp.
    s.trashProject("p");
    Project serverCopy = project("p", "", 5);
    serverCopy.deletedAt = serverCopy.updatedAt = "2025-03-04T05:06:07.321Z";
    expect(ok(serverCopy));
    // The pull fails offline, so the restore below runs without reaching the server.
    expect(offline());

    runSync();
    ASSERT_EQ(s.projects().at("p").deletedAt, serverCopy.deletedAt);
    s.restoreProject("p");

    EXPECT_FALSE(s.projects().at("p").deletedAt);
    EXPECT_FALSE(s.tasks().at("t1").deletedAt);
    EXPECT_FALSE(s.tasks().at("t2").deletedAt);
    EXPECT_TRUE(s.tasks().at("own").deletedAt) << "trashed on its own before";
}

// The same through a pull: a task edited while the pull was out keeps its local version, and
// with it the local trash stamp, while the project comes with the server's.
TEST_F(SyncTest, ARestoredProjectBringsBackATaskThatKeptItsLocalVersionThroughAPull) {
    // Here the tasks keep the local stamp through a pull, while the project takes the server
    // stamp.
    Snapshot saved;
    saved.rev = 4;
    saved.projects = {project("p")};
    saved.tasks = {task("t1"), task("t2")};
    for (QuilmTask& t : saved.tasks)
        t.projectId = "p";
    QuilmStore& s = open(saved);
    s.trashProject("p");
    const std::string server = "2025-03-04T05:06:07.321Z";
    SyncResponse reply = delta(5);
    reply.projects = {project("p", "", 5)};
    reply.tasks = {task("t1", "", 5), task("t2", "", 5)};
    reply.projects[0].deletedAt = server;
    for (QuilmTask& t : reply.tasks) {
        t.projectId = "p";
        t.deletedAt = server;
    }
    // The first reply answers the trash write. t1 is edited while the pull is out, so the merge
    // keeps its local copy and local stamp, while t2 takes the server's.
    expect(noContent());
    TaskChanges rename;
    rename.title = "Mine";
    expect(ok(reply), [&] { s.updateTask("t1", rename); });
    expect(offline());

    runSync();
    ASSERT_EQ(s.projects().at("p").deletedAt, server);
    s.restoreProject("p");

    EXPECT_FALSE(s.tasks().at("t1").deletedAt);
    EXPECT_EQ(s.tasks().at("t1").title, "Mine");
    EXPECT_FALSE(s.tasks().at("t2").deletedAt);
}

// syncStateChanged is recorded on each pass, and lastSyncedAt is set only by a pass that succeeds.
TEST_F(SyncTest, SyncStateGoesThroughSyncingToIdleAndRecordsTheTime) {
    Snapshot saved;
    saved.outbox = {patch("w1", EntityKind::task, "t1")};
    QuilmStore& s = open(saved);
    std::vector<SyncState> seen;
    QObject::connect(&s, &QuilmStore::syncStateChanged, [&] { seen.push_back(s.syncState()); });

    expect(offline());
    runSync();
    EXPECT_FALSE(s.lastSyncedAt());

    // From a failed state the next pass starts with syncing; two cycles show as one syncing.
    expect(noContent(), [&] { s.sync(); });
    expect(ok(delta(1)));
    expect(ok(delta(2)));
    // The clock is moved first so that lastSyncedAt can be compared against the time the
    // successful pass ended.
    clock.advanceMs(60'000);
    runSync();

    EXPECT_EQ(seen, (std::vector<SyncState>{SyncState::syncing(), SyncState::offline(),
                                            SyncState::syncing(), SyncState::idle()}));
    EXPECT_EQ(s.lastSyncedAt(), std::optional<QDateTime>(clock.now()));
    EXPECT_EQ(unanswered(), 0u);
}

TEST_F(SyncTest, AWriteGoesOutWithItsMethodPathAndBody) {
    Snapshot saved;
    PendingWrite remove;
    remove.id = "w2";
    remove.method = "DELETE";
    remove.path = "/v1/areas/a1";
    remove.entity = EntityRef(EntityKind::area, "a1");
    saved.outbox = {patch("w1", EntityKind::task, "t1", "New title"), remove};
    open(saved);
    expect(noContent());
    expect(noContent());
    expect(ok(delta(1)));

    runSync();

    const std::vector<HTTPRequest>& requests = transport->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "PATCH");
    // The request URL is the test base address with the write's path appended.
    EXPECT_EQ(requests[0].url.toString(), "http://quilm.test/v1/tasks/t1");
    EXPECT_EQ(requests[0].header("Authorization"), std::optional<QByteArray>("Bearer secret"));
    EXPECT_EQ(requests[0].header("Content-Type"), std::optional<QByteArray>("application/json"));
    ASSERT_TRUE(requests[0].body);
    EXPECT_EQ(std::string(requests[0].body->data(), requests[0].body->size()),
              R"({"title":"New title"})");
    EXPECT_EQ(requests[1].method, "DELETE");
    // A DELETE without a body goes out with no body and no Content-Type header.
    EXPECT_FALSE(requests[1].body);
    EXPECT_FALSE(requests[1].header("Content-Type"));
}

} // namespace
} // namespace quilm::test
