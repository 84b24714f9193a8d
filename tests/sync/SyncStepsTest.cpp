// A pull with more tasks than one merge step takes: the tasks go in steps with the event loop
// run between them. Each step is announced on its own, an edit made between steps keeps its
// version, and the revision moves only when the last step is in.

#include "StoreChangeLog.h"
#include "SyncFixture.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace quilm::test {
namespace {

Snapshot savedTasks() {
    Snapshot saved;
    saved.rev = 4;
    saved.tasks = {task("t1"), task("t2"), task("t7"), task("t8")};
    return saved;
}

// Changes t1, keeps t2, purges t7, leaves out t8, adds t3 to t5 and the project p1.
SyncResponse longFullReply() {
    SyncResponse reply = full(9);
    QuilmTask purged = task("t7", "", 2);
    purged.purged = true;
    reply.tasks = {
        task("t1", "Renamed", 2), task("t2"), purged, task("t3"), task("t4"), task("t5")};
    reply.projects = {project("p1")};
    return reply;
}

struct StepCase {
    std::string name;
    std::size_t step;
    std::vector<std::string> heard;
    // The store's revision each time tasksChanged was sent.
    std::vector<std::int64_t> revisions;
};

void PrintTo(const StepCase& row, std::ostream* out) {
    *out << row.name;
}

class MergeStepTest : public SyncTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(MergeStepTest, EachStepIsAnnouncedAndTheRevisionMovesAtTheEnd) {
    QuilmStore& s = open(savedTasks());
    s.setMergeStep(GetParam().step);
    expect(ok(longFullReply()));
    StoreChangeLog log(s, {"t1", "t2", "t3", "t4", "t5", "t7", "t8", "p1"});
    std::vector<std::int64_t> revisions;
    QObject::connect(&s, &QuilmStore::tasksChanged, [&] { revisions.push_back(s.rev()); });

    runSync();

    EXPECT_EQ(s.syncState(), SyncState::idle());
    EXPECT_EQ(log.lines, GetParam().heard);
    EXPECT_EQ(revisions, GetParam().revisions);
    std::vector<std::string> ids;
    for (const auto& [id, stored] : s.tasks())
        ids.push_back(id);
    std::ranges::sort(ids);
    EXPECT_EQ(ids, (std::vector<std::string>{"t1", "t2", "t3", "t4", "t5"}));
    EXPECT_EQ(s.tasks().at("t1").title, "Renamed");
    EXPECT_TRUE(s.projects().contains("p1"));
    ASSERT_TRUE(storage->stored());
    EXPECT_EQ(storage->stored()->rev, 9);
    EXPECT_EQ(storage->stored()->tasks.size(), 5u);
    EXPECT_FALSE(storage->stored()->needsFullSync);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MergeStepTest,
    ::testing::Values(StepCase{"oneStep",
                               2000,
                               {"task +[t3,t4,t5] ~[t1] -[t7,t8]", "tasksChanged", "project +[p1]",
                                "projectsChanged"},
                               {9}},
                      // The first step removes what the reply leaves out and merges the projects;
                      // the tasks follow.
                      StepCase{"stepsOfTwo",
                               2,
                               {"task -[t8]", "tasksChanged", "project +[p1]", "projectsChanged",
                                "task ~[t1]", "tasksChanged", "task +[t3] -[t7]", "tasksChanged",
                                "task +[t4,t5]", "tasksChanged"},
                               {4, 4, 4, 9}},
                      // t2 is unchanged: its step announces nothing.
                      StepCase{"stepsOfOne",
                               1,
                               {"task -[t8]", "tasksChanged", "project +[p1]", "projectsChanged",
                                "task ~[t1]", "tasksChanged", "task -[t7]", "tasksChanged",
                                "task +[t3]", "tasksChanged", "task +[t4]", "tasksChanged",
                                "task +[t5]", "tasksChanged"},
                               {4, 4, 4, 4, 4, 9}}),
    [](const auto& info) { return info.param.name; });

// Timers (a window's repaint, an animation) that are due run between every two steps, not only
// between some: otherwise the window stays frozen for two steps or more at a time.
TEST_F(SyncTest, DueTimersRunBetweenEveryTwoMergeSteps) {
    QuilmStore& s = open(savedTasks());
    s.setMergeStep(1);
    expect(ok(longFullReply()));
    int ticks = 0;
    QTimer frame;
    frame.setTimerType(Qt::PreciseTimer);
    frame.setInterval(1);
    QObject::connect(&frame, &QTimer::timeout, [&] { ++ticks; });
    std::vector<int> ticksAtSteps;
    QObject::connect(&s, &QuilmStore::tasksChanged, [&] {
        ticksAtSteps.push_back(ticks);
        // A step that takes longer than the timer's interval, so that it is due after each.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    frame.start();

    runSync();

    ASSERT_GE(ticksAtSteps.size(), 3u);
    EXPECT_TRUE(std::ranges::adjacent_find(ticksAtSteps, std::greater_equal<>()) ==
                ticksAtSteps.end())
        << ::testing::PrintToString(ticksAtSteps);
}

// A view that commits an edit as soon as the first step is shown edits a task that a later
// step brings: the edit is the one kept, and it is sent.
TEST_F(SyncTest, AnEditBetweenMergeStepsKeepsItsVersion) {
    Snapshot saved;
    saved.rev = 4;
    saved.tasks = {task("t1"), task("t4")};
    QuilmStore& s = open(saved);
    s.setMergeStep(2);
    SyncResponse reply = delta(5);
    for (const char* id : {"t1", "t2", "t3", "t4"})
        reply.tasks.push_back(task(id, "Server", 2));
    expect(ok(reply));
    expect(noContent());
    expect(ok(delta(6)));
    TaskChanges mine;
    mine.title = "Mine";
    bool edited = false;
    QObject::connect(&s, &QuilmStore::tasksChanged, [&] {
        if (!std::exchange(edited, true))
            s.updateTask("t4", mine);
    });

    runSync();

    EXPECT_EQ(s.tasks().at("t4").title, "Mine");
    EXPECT_EQ(s.tasks().at("t3").title, "Server");
    EXPECT_EQ(sent(), (std::vector<std::string>{"GET /v1/sync?since=4", "PATCH /v1/tasks/t4",
                                                "GET /v1/sync?since=5"}));
    EXPECT_EQ(s.rev(), 6);
    EXPECT_EQ(unanswered(), 0u);
}

// Sign-out, or the store going away, between two steps: the pass ends touching nothing more,
// and what was saved still asks for the whole reply again.
TEST_F(SyncTest, AStoreErasedOrDestroyedBetweenMergeStepsIsLeftAlone) {
    for (bool erase : {true, false}) {
        SCOPED_TRACE(erase ? "erased" : "destroyed");
        storage = std::make_shared<FailingSnapshotStorage>(savedTasks());
        QuilmStore& s = open();
        s.setMergeStep(2);
        expect(ok(longFullReply()));
        bool ended = false;
        QObject::connect(&s, &QuilmStore::recordsChanged, [&](const StoreChange& change) {
            if (change.table != EntityKind::task || change.everything) // the erase's own
                return;
            if (std::exchange(ended, true))
                ADD_FAILURE() << "a step after the end was announced";
            else if (erase)
                s.eraseLocalData();
            else
                QTimer::singleShot(0, [this] { store.reset(); });
        });

        runSync();

        if (erase) {
            EXPECT_TRUE(s.tasks().empty());
            EXPECT_EQ(s.rev(), 0);
            EXPECT_FALSE(storage->stored());
        } else {
            EXPECT_FALSE(store);
            ASSERT_TRUE(storage->stored());
            EXPECT_EQ(storage->stored()->rev, 4);
            EXPECT_TRUE(storage->stored()->needsFullSync);
        }
    }
}

} // namespace
} // namespace quilm::test
