// What each operation says it changed: the records named in recordsChanged(), each sent just
// before its table's own signal, and nothing for an operation that changes nothing.

#include "StoreChangeLog.h"
#include "StoreFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace quilm::test {
namespace {

// Every ID the seeded snapshot holds, handed to StoreChangeLog; the expected lines write a record
// outside this list, such as the one addTask creates, as "[new]" instead of by its ID.
const std::vector<std::string> seededIDs = {"t1", "t2", "t3", "t4", "t5",
                                            "p1", "p2", "p3", "a1", "h1"};

// p2 and t5 share this exact deletedAt, and the restoreProject row expects t5 to come back with
// p2, so tasks trashed with their project are found by this matching stamp.
constexpr const char* trashedAt = "2025-02-01T00:00:00.000Z";

// p1 holds t1 and t4 (under heading h1); p2 is trashed with t5; p3 and t3 are in area a1; t2
// was trashed on its own.
Snapshot seeded() {
    Snapshot snapshot;
    QuilmTask t1 = makeTask("t1", 1);
    t1.projectId = "p1";
    QuilmTask t2 = makeTask("t2", 2);
    // t2 has its own deletedAt, so restoring p2 leaves it in the trash; emptyTrash still removes
    // it together with t5, as "task -[t2,t5]" shows.
    t2.deletedAt = "2025-01-15T00:00:00.000Z";
    QuilmTask t3 = makeTask("t3", 3);
    t3.areaId = "a1";
    QuilmTask t4 = makeTask("t4", 4);
    t4.projectId = "p1";
    // Only t4 sits under h1, which is why the trashHeading row names t4 alone while the project
    // rows name both t1 and t4.
    t4.headingId = "h1";
    QuilmTask t5 = makeTask("t5", 5);
    t5.projectId = "p2";
    t5.deletedAt = trashedAt;
    snapshot.tasks = {t1, t2, t3, t4, t5};
    Project p2 = makeProject("p2", 2);
    p2.deletedAt = trashedAt;
    Project p3 = makeProject("p3", 3);
    p3.areaId = "a1";
    snapshot.projects = {makeProject("p1", 1), p2, p3};
    snapshot.areas = {makeArea("a1")};
    snapshot.headings = {makeHeading("h1", "p1")};
    return snapshot;
}

// One row of the table: name becomes the test's name suffix, and operation runs on a store opened
// over seeded().
struct ChangeCase {
    std::string name;
    std::function<void(QuilmStore&)> operation;
    // The signals as StoreChangeLog writes them down.
    std::vector<std::string> heard;
};

// googletest uses this to print a row in failure messages, so that it shows the name and not the
// raw bytes of the std::function.
void PrintTo(const ChangeCase& row, std::ostream* out) {
    *out << row.name;
}

// TaskChanges with only the title set; updateTaskToWhatItIs passes t1's current title, "Task t1",
// and so expects no signal at all.
TaskChanges titled(std::string title) {
    TaskChanges changes;
    changes.title = std::move(title);
    return changes;
}

ProjectChanges projectStatus(TaskStatus status) {
    ProjectChanges changes;
    changes.status = status;
    return changes;
}

class StoreChangeTest : public StoreTest, public ::testing::WithParamInterface<ChangeCase> {};

// seed must come before open, because open builds the store from whatever the storage holds at
// that moment; the log is attached only after open, so loading the seed is not recorded.
TEST_P(StoreChangeTest, NamesTheRecordsJustBeforeTheTableSignal) {
    seed(seeded());
    QuilmStore& s = open();
    StoreChangeLog log(s, seededIDs);

    // The comparison is ordered, so each row also pins which table is reported first, for example
    // tasks before the project when completing p1 but the project before its tasks when trashing
    // it.
    GetParam().operation(s);

    EXPECT_EQ(log.lines, GetParam().heard);
}

// The last argument names each instance by its row's name, so names must be unique and valid test
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Operations, StoreChangeTest,
    ::testing::Values(
        ChangeCase{"addTask",
                   [](QuilmStore& s) { s.addTask(TaskDraft("Milk")); },
                   {"task +[new]", "tasksChanged"}},
        ChangeCase{"updateTask",
                   [](QuilmStore& s) { s.updateTask("t1", titled("Bread")); },
                   {"task ~[t1]", "tasksChanged"}},
        ChangeCase{"updateTaskToWhatItIs",
                   [](QuilmStore& s) { s.updateTask("t1", titled("Task t1")); },
                   {}},
        ChangeCase{"updateUnknownTask",
                   [](QuilmStore& s) { s.updateTask("nothing", titled("Bread")); },
                   {}},
        ChangeCase{"completeTask",
                   [](QuilmStore& s) { s.setStatus(TaskStatus::completed, "t3"); },
                   {"task ~[t3]", "tasksChanged"}},
        ChangeCase{
            "trashTask", [](QuilmStore& s) { s.trashTask("t1"); }, {"task ~[t1]", "tasksChanged"}},
        ChangeCase{"restoreTask",
                   [](QuilmStore& s) { s.restoreTask("t2"); },
                   {"task ~[t2]", "tasksChanged"}},
        ChangeCase{"moveTask",
                   [](QuilmStore& s) { s.moveTask("t3", "t1", "t2"); },
                   {"task ~[t3]", "tasksChanged"}},
        ChangeCase{"emptyTrash",
                   [](QuilmStore& s) { s.emptyTrash(); },
                   {"task -[t2,t5]", "tasksChanged", "project -[p2]", "projectsChanged"}},
        ChangeCase{"addProject",
                   [](QuilmStore& s) { s.addProject("Garden", std::nullopt); },
                   {"project +[new]", "projectsChanged"}},
        ChangeCase{
            "completeProjectClosesItsTasksFirst",
            [](QuilmStore& s) { s.updateProject("p1", projectStatus(TaskStatus::completed)); },
            {"task ~[t1,t4]", "tasksChanged", "project ~[p1]", "projectsChanged"}},
        ChangeCase{"trashProject",
                   [](QuilmStore& s) { s.trashProject("p1"); },
                   {"project ~[p1]", "projectsChanged", "task ~[t1,t4]", "tasksChanged"}},
        ChangeCase{"trashProjectWithoutTasks",
                   [](QuilmStore& s) { s.trashProject("p3"); },
                   {"project ~[p3]", "projectsChanged"}},
        ChangeCase{"restoreProject",
                   [](QuilmStore& s) { s.restoreProject("p2"); },
                   {"project ~[p2]", "projectsChanged", "task ~[t5]", "tasksChanged"}},
        ChangeCase{
            "addArea", [](QuilmStore& s) { s.addArea("Home"); }, {"area +[new]", "areasChanged"}},
        ChangeCase{"renameArea",
                   [](QuilmStore& s) { s.renameArea("a1", "Work"); },
                   {"area ~[a1]", "areasChanged"}},
        ChangeCase{"trashArea",
                   [](QuilmStore& s) { s.trashArea("a1"); },
                   {"area ~[a1]", "areasChanged", "project ~[p3]", "projectsChanged", "task ~[t3]",
                    "tasksChanged"}},
        ChangeCase{"addHeading",
                   [](QuilmStore& s) { s.addHeading("Later", "p1"); },
                   {"heading +[new]", "headingsChanged"}},
        ChangeCase{"renameHeading",
                   [](QuilmStore& s) { s.renameHeading("h1", "Soon"); },
                   {"heading ~[h1]", "headingsChanged"}},
        ChangeCase{"trashHeading",
                   [](QuilmStore& s) { s.trashHeading("h1"); },
                   {"heading ~[h1]", "headingsChanged", "task ~[t4]", "tasksChanged"}},
        ChangeCase{"eraseLocalData",
                   [](QuilmStore& s) { s.eraseLocalData(); },
                   {"task everything", "tasksChanged", "project everything", "projectsChanged",
                    "area everything", "areasChanged", "heading everything", "headingsChanged"}}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace quilm::test
