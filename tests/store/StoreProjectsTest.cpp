// Projects, areas and headings: creation, changes, trash with the local cascades, and the one
// write each operation queues.

#include "StoreFixture.h"

#include <functional>

namespace quilm::test {
namespace {

// The time the manual clock reads until a test advances it; every record created or changed before
// an advance carries it.
const std::string stamp = "2025-03-04T05:06:07.089Z";
// The same instant as stamp in milliseconds since the Unix epoch; new projects, areas and headings
// take it as their position.
const double nowMs = 1741064767089.0;

using Object = JSONValue::Object;

// Project p is filed in area a with a scheduled day and a deadline, and project done is already
// completed; the tasks built below surround p so cascades can be checked task by task.
class ProjectOperations : public StoreTest {
protected:
    void SetUp() override {
        Project p = makeProject("p");
        p.areaId = "a";
        p.scheduledFor = Day("2025-03-20");
        p.deadline = Day("2025-04-01");
        Project done = makeProject("done");
        done.status = TaskStatus::completed;
        done.completedAt = "2025-03-01T00:00:00.000Z";
        snapshot.projects = {p, done};

        // Builds an anytime task in p, then lets shape adjust it, so each entry below states only
        // how it differs.
        auto inP = [](std::string id, std::function<void(QuilmTask&)> shape) {
            QuilmTask task = makeTask(std::move(id));
            task.when = Bucket::anytime;
            task.projectId = "p";
            shape(task);
            return task;
        };
        // open1 and open2 are live and open in p, with open2 under heading h; finished is
        // completed, trashedEarlier is already trashed, elsewhere belongs to another project, and
        // doneOpen is an open task in done.
        snapshot.tasks = {
            inP("open1", [](QuilmTask&) {}),
            inP("open2", [](QuilmTask& t) { t.headingId = "h"; }),
            inP("finished",
                [](QuilmTask& t) {
                    t.status = TaskStatus::completed;
                    t.completedAt = "2025-03-01T00:00:00.000Z";
                }),
            inP("trashedEarlier", [](QuilmTask& t) { t.deletedAt = "2025-03-02T00:00:00.000Z"; }),
            inP("elsewhere", [](QuilmTask& t) { t.projectId = "other"; }),
            inP("doneOpen", [](QuilmTask& t) { t.projectId = "done"; }),
        };
        seed(snapshot);
        open();
    }

    // ASSERT stops the test on a wrong count before lastWrite() reads back() of a possibly empty
    // outbox.
    void expectOneWrite(const std::string& method, const std::string& path,
                        std::optional<JSONValue> body, EntityRef entity) {
        ASSERT_EQ(store->outbox().size(), 1u);
        EXPECT_EQ(lastWrite().method, method);
        EXPECT_EQ(lastWrite().path, path);
        EXPECT_EQ(lastWrite().body, body);
        EXPECT_EQ(lastWrite().entity, entity);
    }

    // Kept after SetUp so that a test can add records, then seed and open again over the larger
    // snapshot.
    Snapshot snapshot;
};

// --- updateProject ------------------------------------------------------------------------

struct ProjectCase {
    // changes fills the ProjectChanges sent to the store, project applies the expected effect to a
    // copy of p, and body is the exact PATCH body expected.
    const char* name;
    std::function<void(ProjectChanges&)> changes;
    std::function<void(Project&)> project;
    Object body;
};

void PrintTo(const ProjectCase& c, std::ostream* out) {
    *out << c.name;
}

// In ClearDeadline and OutOfTheArea an empty inner optional is assigned, which asks to clear the
// field and is sent as null, unlike leaving the member unset. Today and Tomorrow resolve against
// the manual clock's day in UTC.
const std::vector<ProjectCase> projectCases = {
    {"Title",
     [](ProjectChanges& c) { c.title = " T "; },
     [](Project& p) { p.title = " T "; },
     {{"title", " T "}}},
    {"Notes",
     [](ProjectChanges& c) { c.notes = "n"; },
     [](Project& p) { p.notes = "n"; },
     {{"notes", "n"}}},
    {"ClearDeadline",
     [](ProjectChanges& c) { c.deadline = std::optional<Day>(); },
     [](Project& p) { p.deadline.reset(); },
     {{"deadline", nullptr}}},
    {"SetDeadline",
     [](ProjectChanges& c) { c.deadline = std::optional<Day>(Day("2025-05-01")); },
     [](Project& p) { p.deadline = Day("2025-05-01"); },
     {{"deadline", "2025-05-01"}}},
    {"OutOfTheArea",
     [](ProjectChanges& c) { c.areaId = std::optional<std::string>(); },
     [](Project& p) { p.areaId.reset(); },
     {{"areaId", nullptr}}},
    {"OtherArea",
     [](ProjectChanges& c) { c.areaId = std::optional<std::string>("b"); },
     [](Project& p) { p.areaId = "b"; },
     {{"areaId", "b"}}},
    {"Today",
     [](ProjectChanges& c) { c.when = WhenInput::today(); },
     [](Project& p) { p.scheduledFor = Day("2025-03-04"); },
     {{"when", "2025-03-04"}}},
    {"Tomorrow",
     [](ProjectChanges& c) { c.when = WhenInput::tomorrow(); },
     [](Project& p) { p.scheduledFor = Day("2025-03-05"); },
     {{"when", "2025-03-05"}}},
    {"OnADay",
     [](ProjectChanges& c) { c.when = WhenInput::on(Day("2025-06-01")); },
     [](Project& p) { p.scheduledFor = Day("2025-06-01"); },
     {{"when", "2025-06-01"}}},
    {"Anytime",
     [](ProjectChanges& c) { c.when = WhenInput::anytime(); },
     [](Project& p) { p.scheduledFor.reset(); },
     {{"when", "anytime"}}},
    {"Someday",
     [](ProjectChanges& c) { c.when = WhenInput::someday(); },
     [](Project& p) {
         // Someday moves the project to the someday bucket and drops its scheduled day, and is
         // sent as the word "someday".
         p.when = Bucket::someday;
         p.scheduledFor.reset();
     },
     {{"when", "someday"}}},
    {"InboxIsIgnored",
     [](ProjectChanges& c) {
         // The inbox request is dropped for a project, but the notes change beside it is still
         // applied and sent.
         c.when = WhenInput::inbox();
         c.notes = "n";
     },
     [](Project& p) { p.notes = "n"; },
     {{"notes", "n"}}},
    {"UnchangedMembersTravelWithAChange",
     [](ProjectChanges& c) {
         // The expected body carries the unchanged title next to the changed notes, but not the
         // unchanged open status.
         c.title = "Project p";
         c.notes = "n";
         c.status = TaskStatus::open;
     },
     [](Project& p) { p.notes = "n"; },
     {{"title", "Project p"}, {"notes", "n"}}},
};

class UpdateProject : public ProjectOperations,
                      public ::testing::WithParamInterface<ProjectCase> {};

// The expected project is p as it was, plus the case's effect and updatedAt set to stamp; the task
// map must stay untouched, so none of these changes cascades.
TEST_P(UpdateProject, ChangesTheProjectAndSendsExactlyTheFieldsSet) {
    const ProjectCase& c = GetParam();
    Project expected = project("p");
    c.project(expected);
    expected.updatedAt = stamp;
    // Copied by value, so the later comparison sees the tasks from before the update.
    const auto tasks = store->tasks();
    ProjectChanges changes;
    c.changes(changes);

    store->updateProject("p", changes);
    EXPECT_EQ(project("p"), expected);
    EXPECT_EQ(store->tasks(), tasks);
    expectOneWrite("PATCH", "/v1/projects/p", JSONValue(c.body),
                   EntityRef(EntityKind::project, "p"));
}

// Each instance is named after its case, for example UpdateProject/Changes/SetDeadline.
INSTANTIATE_TEST_SUITE_P(Changes, UpdateProject, ::testing::ValuesIn(projectCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty change, the current title alone, inbox alone, open for an open project, completing the
// already completed done, and an unknown ID must each leave projects, outbox and storage
// untouched; saveCalls() at zero shows nothing was even persisted.
TEST_F(ProjectOperations, ChangesThatChangeNothingQueueNothing) {
    const auto projects = store->projects();
    std::vector<std::function<void(ProjectChanges&)>> cases = {
        [](ProjectChanges&) {},
        [](ProjectChanges& c) { c.title = "Project p"; },
        [](ProjectChanges& c) { c.when = WhenInput::inbox(); },
        [](ProjectChanges& c) { c.status = TaskStatus::open; },
    };
    for (const auto& shape : cases) {
        ProjectChanges changes;
        shape(changes);
        store->updateProject("p", changes);
    }
    ProjectChanges complete;
    complete.status = TaskStatus::completed;
    store->updateProject("done", complete);
    store->updateProject("unknown", complete);
    EXPECT_EQ(store->projects(), projects);
    EXPECT_TRUE(store->outbox().empty());
    EXPECT_EQ(storage->saveCalls(), 0u);
}

// Only open1 and open2 are closed, with completedAt and updatedAt at stamp; finished,
// trashedEarlier, elsewhere and doneOpen must compare equal to their earlier copies.
TEST_F(ProjectOperations, CompletingAProjectClosesItsOpenLiveTasksOnly) {
    const auto before = store->tasks();
    ProjectChanges changes;
    changes.status = TaskStatus::completed;
    store->updateProject("p", changes);

    for (const char* id : {"open1", "open2"}) {
        QuilmTask expected = before.at(id);
        expected.status = TaskStatus::completed;
        expected.completedAt = stamp;
        expected.updatedAt = stamp;
        EXPECT_EQ(task(id), expected) << id;
    }
    for (const char* id : {"finished", "trashedEarlier", "elsewhere", "doneOpen"})
        EXPECT_EQ(task(id), before.at(id)) << id;
    EXPECT_EQ(project("p").status, TaskStatus::completed);
    EXPECT_EQ(project("p").completedAt, stamp);
    // One write about the project, none about its tasks.
    expectOneWrite("PATCH", "/v1/projects/p", JSONValue(Object{{"status", "completed"}}),
                   EntityRef(EntityKind::project, "p"));
}

// Canceling an already completed project still cancels its open task and moves completedAt to the
// new time; reopening clears completedAt but leaves the tasks as they are, and each step queues
// one write.
TEST_F(ProjectOperations, CancellingACompletedProjectAndReopeningIt) {
    // One second later, so completedAt changes from the stamp ending 07.089 to the one ending
    // 08.089, proving it was written anew.
    clock.advanceMs(1000);
    const std::string later = "2025-03-04T05:06:08.089Z";
    ProjectChanges cancel;
    cancel.status = TaskStatus::canceled;
    store->updateProject("done", cancel);
    EXPECT_EQ(project("done").completedAt, later);
    EXPECT_EQ(task("doneOpen").status, TaskStatus::canceled);
    EXPECT_EQ(task("doneOpen").completedAt, later);
    EXPECT_EQ(lastBody(), JSONValue(Object{{"status", "canceled"}}));

    ProjectChanges reopen;
    reopen.status = TaskStatus::open;
    const auto tasks = store->tasks();
    store->updateProject("done", reopen);
    EXPECT_FALSE(project("done").completedAt);
    EXPECT_EQ(project("done").status, TaskStatus::open);
    EXPECT_EQ(store->tasks(), tasks);
    EXPECT_EQ(lastBody(), JSONValue(Object{{"status", "open"}}));
    EXPECT_EQ(store->outbox().size(), 2u);
}

TEST_F(ProjectOperations, AddProjectWithAndWithoutArea) {
    // An empty title is accepted; the new project is open, in the anytime bucket, at position
    // nowMs, and its POST body sends areaId as null.
    Project loose = store->addProject("", std::nullopt);
    Project expected;
    expected.id = loose.id;
    expected.status = TaskStatus::open;
    expected.when = Bucket::anytime;
    expected.position = nowMs;
    expected.createdAt = stamp;
    expected.updatedAt = stamp;
    EXPECT_EQ(loose, expected);
    EXPECT_EQ(project(loose.id), expected);
    expectOneWrite("POST", "/v1/projects",
                   JSONValue(Object{
                       {"id", loose.id}, {"title", ""}, {"areaId", nullptr}, {"position", nowMs}}),
                   EntityRef(EntityKind::project, loose.id));

    // The area ID is taken as given without looking it up, and the surrounding spaces in the title
    // are kept.
    Project filed = store->addProject(" Garden ", "nowhere");
    EXPECT_EQ(filed.areaId, "nowhere");
    EXPECT_EQ(filed.title, " Garden ");
    // Created in the same millisecond: the same position.
    EXPECT_EQ(filed.position, loose.position);
    EXPECT_EQ(
        lastBody(),
        JSONValue(Object{
            {"id", filed.id}, {"title", " Garden "}, {"areaId", "nowhere"}, {"position", nowMs}}));
}

// Trashing p twice and an unknown project queues a single DELETE; open1, open2 and finished get
// p's deletedAt, with their status left as it was, while trashedEarlier and elsewhere do not
// change.
TEST_F(ProjectOperations, TrashAndRestoreBringBackOnlyTheTasksTrashedTogether) {
    const auto before = store->tasks();
    store->trashProject("p");
    store->trashProject("p");
    store->trashProject("unknown");
    expectOneWrite("DELETE", "/v1/projects/p", std::nullopt, EntityRef(EntityKind::project, "p"));
    EXPECT_EQ(project("p").deletedAt, stamp);
    EXPECT_EQ(project("p").updatedAt, stamp);
    for (const char* id : {"open1", "open2", "finished"}) {
        EXPECT_EQ(task(id).deletedAt, stamp) << id;
        EXPECT_EQ(task(id).updatedAt, stamp) << id;
        EXPECT_EQ(task(id).status, before.at(id).status) << id;
    }
    EXPECT_EQ(task("trashedEarlier"), before.at("trashedEarlier"));
    EXPECT_EQ(task("elsewhere"), before.at("elsewhere"));

    // Advanced so the restored tasks' updatedAt, ending 08.089, differs from the stamp they were
    // trashed with.
    clock.advanceMs(1000);
    store->restoreProject("p");
    ASSERT_EQ(store->outbox().size(), 2u);
    EXPECT_EQ(lastWrite().method, "POST");
    EXPECT_EQ(lastWrite().path, "/v1/projects/p/restore");
    EXPECT_FALSE(lastWrite().body);
    EXPECT_FALSE(project("p").deletedAt);
    for (const char* id : {"open1", "open2", "finished"}) {
        EXPECT_FALSE(task(id).deletedAt) << id;
        EXPECT_EQ(task(id).updatedAt, "2025-03-04T05:06:08.089Z") << id;
    }
    EXPECT_EQ(task("trashedEarlier"), before.at("trashedEarlier"));

    // Restoring a live project does nothing.
    store->restoreProject("p");
    EXPECT_EQ(store->outbox().size(), 2u);
}

// No time passes between the two calls, yet the test requires p's deletedAt to differ from
// open1's, so restoring p, which brings back tasks carrying its stamp, leaves open1 in the trash.
TEST_F(ProjectOperations, ATaskTrashedInTheSameMillisecondAsItsProjectStaysInTheTrash) {
    store->trashTask("open1");
    store->trashProject("p");
    EXPECT_NE(project("p").deletedAt, task("open1").deletedAt);
    EXPECT_EQ(project("p").deletedAt, task("open2").deletedAt);
    store->restoreProject("p");
    EXPECT_TRUE(task("open1").deletedAt);
    EXPECT_FALSE(task("open2").deletedAt);
}

// Each tasksChanged emitted during trashProject must already see all three of p's tasks trashed,
// so the cascade is applied before observers are told.
TEST_F(ProjectOperations, ObserversSeeACascadeOnlyWhenItIsWhole) {
    std::vector<std::size_t> trashedSeen;
    QObject::connect(store.get(), &QuilmStore::tasksChanged, [&] {
        std::size_t trashed = 0;
        for (const auto& [id, task] : store->tasks())
            trashed += task.projectId == "p" && task.deletedAt == stamp;
        trashedSeen.push_back(trashed);
    });
    store->trashProject("p");
    ASSERT_FALSE(trashedSeen.empty());
    for (std::size_t seen : trashedSeen)
        EXPECT_EQ(seen, 3u);
}

// --- areas and headings -------------------------------------------------------------------

class AreaAndHeadingOperations : public ProjectOperations {};

// A new area takes position nowMs and creation time stamp, starts live, and queues one POST with
// its ID, title and position.
TEST_F(AreaAndHeadingOperations, AddAreaAndHeading) {
    Area area = store->addArea("Home");
    EXPECT_EQ(area.title, "Home");
    EXPECT_EQ(area.position, nowMs);
    EXPECT_EQ(area.createdAt, stamp);
    EXPECT_FALSE(area.deletedAt);
    EXPECT_EQ(store->areas().at(area.id), area);
    expectOneWrite("POST", "/v1/areas",
                   JSONValue(Object{{"id", area.id}, {"title", "Home"}, {"position", nowMs}}),
                   EntityRef(EntityKind::area, area.id));

    // The project need not exist.
    Heading heading = store->addHeading("Later", "no-such-project");
    EXPECT_EQ(heading.projectId, "no-such-project");
    EXPECT_EQ(store->headings().at(heading.id), heading);
    EXPECT_EQ(lastWrite().path, "/v1/headings");
    EXPECT_EQ(lastWrite().entity, EntityRef(EntityKind::heading, heading.id));
    EXPECT_EQ(lastBody(), JSONValue(Object{{"id", heading.id},
                                           {"projectId", "no-such-project"},
                                           {"title", "Later"},
                                           {"position", nowMs}}));
}

// The area is trashed first so the renames below show that renaming works on a trashed record;
// renames to the same title and to an unknown ID queue nothing.
TEST_F(AreaAndHeadingOperations, RenamesWorkOnTrashedRecordsAndSkipEqualTitles) {
    Area area = store->addArea("Home");
    Heading heading = store->addHeading("Later", "p");
    store->trashArea(area.id);
    store->outbox();
    const std::size_t queued = store->outbox().size();

    store->renameArea(area.id, "Home");
    store->renameHeading(heading.id, "Later");
    store->renameArea("unknown", "x");
    EXPECT_EQ(store->outbox().size(), queued);

    // Five milliseconds on, so updatedAt ends in 07.094 instead of 07.089.
    clock.advanceMs(5);
    store->renameArea(area.id, "House");
    EXPECT_EQ(store->areas().at(area.id).title, "House");
    EXPECT_EQ(store->areas().at(area.id).updatedAt, "2025-03-04T05:06:07.094Z");
    EXPECT_EQ(lastWrite().method, "PATCH");
    EXPECT_EQ(lastWrite().path, "/v1/areas/" + area.id);
    EXPECT_EQ(lastBody(), JSONValue(Object{{"title", "House"}}));

    store->renameHeading(heading.id, "Soon");
    EXPECT_EQ(store->headings().at(heading.id).title, "Soon");
    EXPECT_EQ(lastWrite().path, "/v1/headings/" + heading.id);
    EXPECT_EQ(lastWrite().entity, EntityRef(EntityKind::heading, heading.id));
    EXPECT_EQ(lastBody(), JSONValue(Object{{"title", "Soon"}}));
}

// Reseeds with area a and a task trashed earlier inside it; trashing a clears areaId from p and
// from that task, keeps p live and the task's own deletedAt, and stamps updatedAt on both.
TEST_F(AreaAndHeadingOperations, TrashingAnAreaLeavesItsProjectsAndTasksWithoutArea) {
    Area area;
    area.id = "a";
    snapshot.areas = {area};
    QuilmTask trashedInArea = makeTask("trashedInArea");
    trashedInArea.areaId = "a";
    trashedInArea.deletedAt = "2025-03-02T00:00:00.000Z";
    snapshot.tasks.push_back(trashedInArea);
    // Seeding and opening again replaces the store SetUp opened, now over the larger snapshot.
    seed(snapshot);
    open();

    store->trashArea("a");
    store->trashArea("a");
    expectOneWrite("DELETE", "/v1/areas/a", std::nullopt, EntityRef(EntityKind::area, "a"));
    EXPECT_EQ(store->areas().at("a").deletedAt, stamp);
    EXPECT_FALSE(project("p").areaId);
    EXPECT_FALSE(project("p").deletedAt);
    EXPECT_EQ(project("p").updatedAt, stamp);
    EXPECT_FALSE(task("trashedInArea").areaId);
    EXPECT_EQ(task("trashedInArea").deletedAt, "2025-03-02T00:00:00.000Z");
    EXPECT_EQ(task("trashedInArea").updatedAt, stamp);
}

// Trashing h twice queues one DELETE; open2 loses its heading but stays live in p with a new
// updatedAt.
TEST_F(AreaAndHeadingOperations, TrashingAHeadingKeepsItsTasksInTheProject) {
    Heading heading;
    heading.id = "h";
    heading.projectId = "p";
    snapshot.headings = {heading};
    seed(snapshot);
    open();

    store->trashHeading("h");
    store->trashHeading("h");
    expectOneWrite("DELETE", "/v1/headings/h", std::nullopt, EntityRef(EntityKind::heading, "h"));
    EXPECT_EQ(store->headings().at("h").deletedAt, stamp);
    EXPECT_FALSE(task("open2").headingId);
    EXPECT_EQ(task("open2").projectId, "p");
    EXPECT_EQ(task("open2").updatedAt, stamp);
    EXPECT_FALSE(task("open2").deletedAt);
}

} // namespace
} // namespace quilm::test
