// The server applies the store's cascades, so that the pull after a write brings every client
// what the writing client already shows; every record a cascade touches gets a new revision.

#include "DataFixture.h"

namespace quilm::test {
namespace {

using CascadesTest = DataFixture;

// Tasks open1 and open2 are open in the project. Task done is completed, task trashed is in the
// trash and elsewhere belongs to no project. Completing the project must close only the two open
// live tasks.
TEST_F(CascadesTest, FinishingAProjectClosesItsOpenLiveTasksOnly) {
    project(R"({"id":"p","title":"Move house","areaId":null})");
    task(R"({"id":"open1","headingId":null,"projectId":"p"})");
    task(R"({"id":"open2","headingId":null,"projectId":"p"})");
    task(R"({"id":"done","headingId":null,"projectId":"p","status":"completed"})");
    task(R"({"id":"trashed","headingId":null,"projectId":"p"})");
    write<QuilmTask>("DELETE", "/v1/tasks/trashed");
    task(R"({"id":"elsewhere"})");
    // State before the cascade, so the tasks it must leave alone can be compared whole.
    const SyncResponse before = pull();

    const Project finished = write<Project>("PATCH", "/v1/projects/p", R"({"status":"completed"})");
    ASSERT_TRUE(finished.completedAt);
    const SyncResponse after = pull();
    // The closed tasks take the project's completedAt, updatedAt and revision, so one pull brings
    // them with the project.
    for (const char* id : {"open1", "open2"}) {
        const QuilmTask task = *byId(after.tasks, id);
        EXPECT_EQ(task.status, TaskStatus::completed) << id;
        EXPECT_EQ(task.completedAt, finished.completedAt) << id;
        EXPECT_EQ(task.updatedAt, finished.updatedAt) << id;
        EXPECT_EQ(task.rev, finished.rev) << id;
    }
    for (const char* id : {"done", "trashed", "elsewhere"})
        EXPECT_EQ(byId(after.tasks, id), byId(before.tasks, id)) << id;

    // Canceling a completed project closes what was reopened meanwhile; reopening closes nothing.
    write<QuilmTask>("PATCH", "/v1/tasks/open1", R"({"status":"open"})");
    // open1 was reopened after the project completed, so canceling the project cancels it. open2
    // keeps its completed state.
    write<Project>("PATCH", "/v1/projects/p", R"({"status":"canceled"})");
    EXPECT_EQ(storedTask("open1").status, TaskStatus::canceled);
    EXPECT_EQ(storedTask("open2").status, TaskStatus::completed);
    // Reopening the project clears its completedAt but leaves open1 canceled.
    const Project reopened = write<Project>("PATCH", "/v1/projects/p", R"({"status":"open"})");
    EXPECT_FALSE(reopened.completedAt);
    EXPECT_EQ(storedTask("open1").status, TaskStatus::canceled);
}

// Trashing a project trashes its live tasks, completed ones included, at the project's revision.
// Headings stay as they are. A restore brings back only those tasks, not one that was trashed on
// its own before.
TEST_F(CascadesTest, TrashingAProjectTakesItsTasksAndARestoreBringsBackOnlyThose) {
    project(R"({"id":"p","title":"P","areaId":null})");
    task(R"({"id":"a","headingId":null,"projectId":"p"})");
    task(R"({"id":"b","headingId":null,"projectId":"p","status":"completed"})");
    task(R"({"id":"earlier","headingId":null,"projectId":"p"})");
    // earlier keeps this deletedAt, which differs from the project's and marks it as trashed apart
    // from the project.
    const QuilmTask trashedEarlier = write<QuilmTask>("DELETE", "/v1/tasks/earlier");
    write<Heading>("POST", "/v1/headings", R"({"id":"h","projectId":"p","title":"H"})");

    const Project trashed = write<Project>("DELETE", "/v1/projects/p");
    ASSERT_TRUE(trashed.deletedAt);
    SyncResponse state = pull();
    for (const char* id : {"a", "b"}) {
        EXPECT_EQ(byId(state.tasks, id)->deletedAt, trashed.deletedAt) << id;
        EXPECT_EQ(byId(state.tasks, id)->rev, trashed.rev) << id;
    }
    EXPECT_EQ(byId(state.tasks, "earlier")->deletedAt, trashedEarlier.deletedAt);
    EXPECT_FALSE(byId(state.headings, "h")->deletedAt) << "headings stay as they are";
    // Trashing again changes nothing.
    EXPECT_EQ(write<Project>("DELETE", "/v1/projects/p"), trashed);

    const Project restored = write<Project>("POST", "/v1/projects/p/restore");
    EXPECT_FALSE(restored.deletedAt);
    // A restore is a new write, so its revision is above the trash's. Restoring twice returns the
    // same record unchanged.
    EXPECT_GT(restored.rev, trashed.rev);
    state = pull();
    EXPECT_FALSE(byId(state.tasks, "a")->deletedAt);
    EXPECT_FALSE(byId(state.tasks, "b")->deletedAt);
    EXPECT_EQ(byId(state.tasks, "earlier")->deletedAt, trashedEarlier.deletedAt);
    EXPECT_EQ(write<Project>("POST", "/v1/projects/p/restore"), restored);
}

// Trashing an area clears the areaId of its projects and tasks without trashing them. Records of
// other areas are left alone.
TEST_F(CascadesTest, TrashingAnAreaReleasesItsProjectsAndTasks) {
    write<Area>("POST", "/v1/areas", R"({"id":"ar","title":"Home"})");
    project(R"({"id":"p1","title":"P1","areaId":"ar"})");
    project(R"({"id":"p2","title":"P2","areaId":"ar","status":"completed"})");
    task(R"({"id":"t1","headingId":null,"projectId":null,"areaId":"ar"})");
    task(R"({"id":"t2","headingId":null,"projectId":null,"areaId":"ar"})");
    write<QuilmTask>("DELETE", "/v1/tasks/t2");
    task(R"({"id":"other","headingId":null,"projectId":null,"areaId":"elsewhere"})");

    const Area trashed = write<Area>("DELETE", "/v1/areas/ar");
    ASSERT_TRUE(trashed.deletedAt);
    // Pulls from one revision before the area's trash, which yields the records that write
    // touched: both projects and tasks t1 and t2.
    const SyncResponse delta = pull(trashed.rev - 1);
    EXPECT_EQ(delta.projects.size(), 2u);
    EXPECT_EQ(delta.tasks.size(), 2u);
    for (const Project& p : delta.projects) {
        EXPECT_FALSE(p.areaId) << p.id;
        EXPECT_FALSE(p.deletedAt) << "released, not trashed: " << p.id;
        // Each released project's updatedAt equals the area's deletedAt, since both come from one
        // write.
        EXPECT_EQ(p.updatedAt, *trashed.deletedAt);
    }
    for (const QuilmTask& t : delta.tasks)
        EXPECT_FALSE(t.areaId) << t.id;
    EXPECT_FALSE(byId(delta.tasks, "t1")->deletedAt);
    // t2 was trashed before the area, and it stays trashed while its area is cleared.
    EXPECT_TRUE(byId(delta.tasks, "t2")->deletedAt);
    EXPECT_EQ(storedTask("other").areaId, "elsewhere");
}

// Trashing a heading clears the headingId of its task but keeps the task in the heading's project,
// at the heading's revision.
TEST_F(CascadesTest, TrashingAHeadingLeavesItsTasksInTheProject) {
    write<Heading>("POST", "/v1/headings", R"({"id":"h","projectId":"p","title":"Phase 1"})");
    task(R"({"id":"t","headingId":"h"})");
    // A task made under a heading takes its projectId from that heading.
    ASSERT_EQ(storedTask("t").projectId, "p");

    const Heading trashed = write<Heading>("DELETE", "/v1/headings/h");
    const QuilmTask released = storedTask("t");
    EXPECT_FALSE(released.headingId);
    EXPECT_EQ(released.projectId, "p");
    EXPECT_FALSE(released.deletedAt);
    EXPECT_EQ(released.rev, trashed.rev);

    // Renaming a trashed heading still works, as the store allows.
    EXPECT_EQ(write<Heading>("PATCH", "/v1/headings/h", R"({"title":"Renamed"})").title, "Renamed");
}

} // namespace
} // namespace quilm::test
