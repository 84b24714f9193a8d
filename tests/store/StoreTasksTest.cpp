// Creating, changing, trashing and reordering tasks, and the exact writes each queues.

#include "StoreFixture.h"

#include <algorithm>
#include <functional>
#include <set>

namespace quilm::test {
namespace {

// The fixture clock's current time as the store writes it into createdAt, updatedAt, completedAt
// and deletedAt.
const std::string stamp = "2025-03-04T05:06:07.089Z";
// The same instant as stamp, as a number. A new task, or one moved with no neighbours, takes it as
// its position.
const double nowMs = 1741064767089.0;

using Object = JSONValue::Object;

// Projects p1 and p2, area a1, heading h1 in p1, and a few tasks in different places.
Snapshot world() {
    Snapshot snapshot;
    snapshot.projects = {makeProject("p1"), makeProject("p2")};
    Area area;
    area.id = "a1";
    area.title = "Area";
    snapshot.areas = {area};
    Heading heading;
    heading.id = "h1";
    heading.projectId = "p1";
    heading.title = "Heading";
    snapshot.headings = {heading};

    QuilmTask inbox = makeTask("inbox");
    QuilmTask underHeading = makeTask("underHeading");
    underHeading.when = Bucket::anytime;
    underHeading.projectId = "p1";
    underHeading.headingId = "h1";
    QuilmTask inArea = makeTask("inArea");
    inArea.when = Bucket::anytime;
    inArea.areaId = "a1";
    // inArea has both a day and a deadline, so SomedayClearsTheDay and ClearDeadline can each show
    // that only their own field goes.
    inArea.scheduledFor = Day("2025-03-10");
    inArea.deadline = Day("2025-03-20");
    QuilmTask everywhere = underHeading; // as only a server can make it
    everywhere.id = "everywhere";
    everywhere.areaId = "a1";
    QuilmTask scheduledInbox = makeTask("scheduledInbox");
    // The bucket stays the inbox while a day is set. ScheduledInboxTaskFiledKeepsItsDay relies on
    // this.
    scheduledInbox.scheduledFor = Day("2025-03-09");
    QuilmTask done = makeTask("done");
    // Reopen and SameStatus start from this completed task with its completedAt already filled.
    done.status = TaskStatus::completed;
    done.completedAt = "2025-03-01T00:00:00.000Z";
    snapshot.tasks = {inbox, underHeading, inArea, everywhere, scheduledInbox, done};
    return snapshot;
}

// Each test starts from a store opened on world() with an empty outbox. The size checks of exactly
// one or two queued writes count only what the test itself does.
class TaskOperations : public StoreTest {
protected:
    void SetUp() override {
        // Seeding comes first so that the store sees world() when it opens.
        seed(world());
        open();
    }
};

// --- creation -----------------------------------------------------------------------------

struct AddCase {
    const char* name;
    // Applied to a draft titled " Title " before addTask runs.
    std::function<void(TaskDraft&)> draft;
    // The expected task, from a blank inbox task holding the draft's title.
    std::function<void(QuilmTask&)> task;
    // Members beyond the ones every creation sends.
    Object extra;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case by its name instead
// of the bytes of its std::function members.
void PrintTo(const AddCase& c, std::ostream* out) {
    *out << c.name;
}

// The POST body for a draft with no placement, when, deadline, tags or checklist. Title and notes
// travel exactly as stored, untrimmed. "when" is the bucket name and position is the clock's
// nowMs. Cases add or replace members through extra.
Object creationBody(const QuilmTask& task) {
    return Object{
        {"id", task.id},
        {"title", task.title},
        {"notes", task.notes},
        {"when", "inbox"},
        {"deadline", nullptr},
        {"tags", JSONValue::Array{}},
        {"checklist", JSONValue::Array{}},
        {"position", nowMs},
    };
}

// Placement precedence shown by these cases is a known heading, then a project, then an area. A
// placement with no when moves the task from the inbox bucket to anytime.
const std::vector<AddCase> addCases = {
    {"TitleOnly", [](TaskDraft&) {}, [](QuilmTask&) {}, {}},
    {"ProjectWithoutWhen",
     [](TaskDraft& d) { d.projectId = "p2"; },
     [](QuilmTask& t) {
         t.projectId = "p2";
         // Filing into a project without a when turns the inbox bucket into anytime. The body also
         // sends headingId as null next to projectId.
         t.when = Bucket::anytime;
     },
     {{"when", "anytime"}, {"headingId", nullptr}, {"projectId", "p2"}}},
    {"KnownHeadingWinsOverProjectAndArea",
     [](TaskDraft& d) {
         // h1 belongs to p1, so the task lands in p1 under h1 although the draft names p2 and a1.
         // The body carries headingId but neither projectId nor areaId.
         d.headingId = "h1";
         d.projectId = "p2";
         d.areaId = "a1";
     },
     [](QuilmTask& t) {
         t.projectId = "p1";
         t.headingId = "h1";
         t.when = Bucket::anytime;
     },
     {{"when", "anytime"}, {"headingId", "h1"}}},
    {"UnknownHeadingIsIgnored",
     [](TaskDraft& d) {
         // A heading id that matches no heading is dropped and the project placement applies, so
         // headingId goes out as null.
         d.headingId = "nope";
         d.projectId = "p2";
     },
     [](QuilmTask& t) {
         t.projectId = "p2";
         t.when = Bucket::anytime;
     },
     {{"when", "anytime"}, {"headingId", nullptr}, {"projectId", "p2"}}},
    {"ProjectWinsOverArea",
     [](TaskDraft& d) {
         // With both a project and an area, the area is dropped and no areaId member is sent.
         d.projectId = "p2";
         d.areaId = "a1";
     },
     [](QuilmTask& t) {
         t.projectId = "p2";
         t.when = Bucket::anytime;
     },
     {{"when", "anytime"}, {"headingId", nullptr}, {"projectId", "p2"}}},
    {"AreaOnly",
     [](TaskDraft& d) { d.areaId = "a1"; },
     [](QuilmTask& t) {
         // An area alone sends headingId and projectId as null alongside areaId.
         t.areaId = "a1";
         t.when = Bucket::anytime;
     },
     {{"when", "anytime"}, {"headingId", nullptr}, {"projectId", nullptr}, {"areaId", "a1"}}},
    {"Today",
     [](TaskDraft& d) { d.when = WhenInput::today(); },
     [](QuilmTask& t) {
         // Today becomes the clock's day, 2025-03-04, in the anytime bucket. The body's "when"
         // carries that day text instead of a bucket name.
         t.when = Bucket::anytime;
         t.scheduledFor = Day("2025-03-04");
     },
     {{"when", "2025-03-04"}}},
    {"PastDay",
     [](TaskDraft& d) { d.when = WhenInput::on(Day("2025-01-01")); },
     [](QuilmTask& t) {
         // A day in the past is kept as given, not moved to today.
         t.when = Bucket::anytime;
         t.scheduledFor = Day("2025-01-01");
     },
     {{"when", "2025-01-01"}}},
    {"SomedayInAProject",
     [](TaskDraft& d) {
         // An explicit when given with a project is taken as is instead of the anytime default.
         d.when = WhenInput::someday();
         d.projectId = "p1";
     },
     [](QuilmTask& t) {
         t.when = Bucket::someday;
         t.projectId = "p1";
     },
     {{"when", "someday"}, {"headingId", nullptr}, {"projectId", "p1"}}},
    {"NotesAndDeadline",
     [](TaskDraft& d) {
         // Notes keep their leading and trailing spaces. The deadline is sent as its day text.
         d.notes = "  keep spaces ";
         d.deadline = Day("2025-03-10");
     },
     [](QuilmTask& t) {
         t.notes = "  keep spaces ";
         t.deadline = Day("2025-03-10");
     },
     {{"notes", "  keep spaces "}, {"deadline", "2025-03-10"}}},
    {"TagsAreNormalised",
     [](TaskDraft& d) { d.tags = {" work ", "", "\tWork", "work", "  ", "home\n"}; },
     [](QuilmTask& t) {
         // Worked: " work " trims to "work"; "" and "  " drop out; "\tWork" trims to "Work" and
         // stays, since duplicates are matched case by case; the later "work" repeats the first
         // and drops; "home\n" keeps its line break. First-seen order is kept.
         t.tags = {"work", "Work", "home\n"};
     },
     {{"tags", JSONValue::stringArray({"work", "Work", "home\n"})}}},
    // A no-break space and an ideographic space are spaces too; a line break is not.
    {"UnicodeSpacesAreTrimmed",
     [](TaskDraft& d) {
         d.tags = {"\u00a0caf\u00e9\u3000", "caf\u00e9", "\u3000", "\nx"};
     },
     [](QuilmTask& t) {
         t.tags = {"caf\u00e9", "\nx"};
     },
     {{"tags", JSONValue::stringArray({"caf\u00e9", "\nx"})}}},
};

class AddTask : public TaskOperations, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddTask, StoresTheTaskAndQueuesItsCreation) {
    const AddCase& c = GetParam();
    // The spaces around the title show that titles are stored and sent untrimmed.
    TaskDraft draft(" Title ");
    c.draft(draft);
    const std::size_t before = store->tasks().size();

    QuilmTask created = store->addTask(draft);

    // Built from a default QuilmTask, so any field that the store sets beyond these and the case's
    // changes makes the comparison fail.
    QuilmTask expected;
    expected.id = created.id;
    expected.title = " Title ";
    expected.position = nowMs;
    expected.createdAt = stamp;
    expected.updatedAt = stamp;
    c.task(expected);
    EXPECT_EQ(created, expected);
    // The returned task and the stored copy must both match.
    EXPECT_EQ(task(created.id), expected);
    EXPECT_EQ(store->tasks().size(), before + 1);
    // Only the length of generated ids is checked, not their characters.
    EXPECT_EQ(created.id.size(), 12u);

    ASSERT_EQ(store->outbox().size(), 1u);
    const PendingWrite& write = lastWrite();
    EXPECT_EQ(write.method, "POST");
    EXPECT_EQ(write.path, "/v1/tasks");
    EXPECT_EQ(write.entity, EntityRef(EntityKind::task, created.id));
    // The queued write has an id of its own, distinct from the task's.
    EXPECT_NE(write.id, created.id);
    Object body = creationBody(expected);
    // extra replaces members as well as adding them. For Today, "when":"inbox" becomes
    // "when":"2025-03-04".
    for (const auto& [key, value] : c.extra)
        body[key] = value;
    // The whole body is compared, so an unexpected extra member fails as surely as a missing one.
    EXPECT_EQ(lastBody(), JSONValue(body));
}

INSTANTIATE_TEST_SUITE_P(Drafts, AddTask, ::testing::ValuesIn(addCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TaskOperations, ChecklistStepsGetTheirOwnIDsAndKeepTheirTitles) {
    TaskDraft draft("x");
    // An empty title and a repeated title are both kept as steps; nothing is trimmed or merged.
    draft.checklist = {"", "Milk", "Milk"};
    QuilmTask created = store->addTask(draft);

    ASSERT_EQ(created.checklist.size(), 3u);
    JSONValue::Array expected;
    // Seeding the set with the task's id makes a final size of 4 prove that the three step ids
    // differ from each other and from the task's.
    std::set<std::string> ids{created.id};
    for (std::size_t i = 0; i < 3; ++i) {
        const ChecklistItem& item = created.checklist[i];
        EXPECT_EQ(item.title, draft.checklist[i]);
        EXPECT_FALSE(item.done);
        EXPECT_EQ(item.id.size(), 12u);
        ids.insert(item.id);
        expected.push_back(Object{{"id", item.id}, {"title", item.title}, {"done", false}});
    }
    EXPECT_EQ(ids.size(), 4u);
    // find yields null when the member is absent; the ASSERT stops the test before the dereference
    // below.
    ASSERT_NE(lastBody().find("checklist"), nullptr);
    EXPECT_EQ(*lastBody().find("checklist"), JSONValue(expected));
}

// --- changes ------------------------------------------------------------------------------

struct UpdateCase {
    const char* name;
    // The world() task that the case changes.
    const char* id;
    std::function<void(TaskChanges&)> changes;
    // The expected task, from the old one; updatedAt is checked separately.
    std::function<void(QuilmTask&)> task;
    // The exact PATCH body expected, member for member.
    Object body;
};

void PrintTo(const UpdateCase& c, std::ostream* out) {
    *out << c.name;
}

// Unless a case says otherwise, expected tasks start from the stored one, so every field a case
// leaves alone must come out unchanged apart from updatedAt.
const std::vector<UpdateCase> updateCases = {
    {"Title",
     "inbox",
     [](TaskChanges& c) { c.title = " New "; },
     [](QuilmTask& t) { t.title = " New "; },
     {{"title", " New "}}},
    {"SameProjectKeepsTheHeading",
     "underHeading",
     [](TaskChanges& c) {
         // underHeading is already in p1. Naming p1 again keeps h1, and the body carries headingId
         // "h1" without projectId. The notes change is what makes this a write; see
         // SameProjectOnly among the no-op cases.
         c.projectId = std::optional<std::string>("p1");
         c.notes = "n";
     },
     [](QuilmTask& t) { t.notes = "n"; },
     {{"notes", "n"}, {"headingId", "h1"}}},
    {"OtherProjectDropsHeadingAndArea",
     "everywhere",
     [](TaskChanges& c) { c.projectId = std::optional<std::string>("p2"); },
     [](QuilmTask& t) {
         // everywhere sits in p1, h1 and a1. Moving it to p2 drops the heading, which belongs to
         // p1, and the area. The body sends headingId null and projectId but no areaId.
         t.projectId = "p2";
         t.headingId.reset();
         t.areaId.reset();
     },
     {{"headingId", nullptr}, {"projectId", "p2"}}},
    {"NoHeadingKeepsProjectAndArea",
     "everywhere",
     [](TaskChanges& c) { c.headingId = std::optional<std::string>(); },
     [](QuilmTask& t) { t.headingId.reset(); },
     {{"headingId", nullptr}, {"projectId", "p1"}}},
    {"AreaLeavesProjectAndHeading",
     "underHeading",
     [](TaskChanges& c) { c.areaId = std::optional<std::string>("a1"); },
     [](QuilmTask& t) {
         // Moving into area a1 takes underHeading out of p1 and h1, and all three placement
         // members are sent.
         t.projectId.reset();
         t.headingId.reset();
         t.areaId = "a1";
     },
     {{"headingId", nullptr}, {"projectId", nullptr}, {"areaId", "a1"}}},
    {"OutOfTheArea",
     "inArea",
     [](TaskChanges& c) { c.areaId = std::optional<std::string>(); },
     [](QuilmTask& t) { t.areaId.reset(); },
     {{"headingId", nullptr}, {"projectId", nullptr}, {"areaId", nullptr}}},
    {"LeavingTheProjectLeavesTheHeading",
     "underHeading",
     [](TaskChanges& c) { c.projectId = std::optional<std::string>(); },
     [](QuilmTask& t) {
         // Clearing the project clears its heading too. areaId is sent as null although it was
         // already unset.
         t.projectId.reset();
         t.headingId.reset();
     },
     {{"headingId", nullptr}, {"projectId", nullptr}, {"areaId", nullptr}}},
    {"InboxTaskFiledIntoAProjectLeavesTheInbox",
     "inbox",
     [](TaskChanges& c) { c.projectId = std::optional<std::string>("p1"); },
     [](QuilmTask& t) {
         // An inbox task filed into a project with no when moves to the anytime bucket, and
         // "when":"anytime" joins the body.
         t.projectId = "p1";
         t.when = Bucket::anytime;
     },
     {{"headingId", nullptr}, {"projectId", "p1"}, {"when", "anytime"}}},
    {"ScheduledInboxTaskFiledKeepsItsDay",
     "scheduledInbox",
     [](TaskChanges& c) { c.areaId = std::optional<std::string>("a1"); },
     [](QuilmTask& t) {
         // The bucket becomes anytime but scheduledFor 2025-03-09 stays, so "when" is sent as that
         // day rather than "anytime".
         t.areaId = "a1";
         t.when = Bucket::anytime;
     },
     {{"headingId", nullptr}, {"projectId", nullptr}, {"areaId", "a1"}, {"when", "2025-03-09"}}},
    {"KnownHeadingFilesAnInboxTask",
     "inbox",
     [](TaskChanges& c) { c.headingId = std::optional<std::string>("h1"); },
     [](QuilmTask& t) {
         // A known heading alone files an inbox task into the heading's project p1. The body has
         // only headingId and when.
         t.projectId = "p1";
         t.headingId = "h1";
         t.when = Bucket::anytime;
     },
     {{"headingId", "h1"}, {"when", "anytime"}}},
    {"WhenGivenWithPlacementIsTaken",
     "inbox",
     [](TaskChanges& c) {
         // A when given together with a placement wins over the anytime default.
         c.projectId = std::optional<std::string>("p1");
         c.when = WhenInput::someday();
     },
     [](QuilmTask& t) {
         t.projectId = "p1";
         t.when = Bucket::someday;
     },
     {{"headingId", nullptr}, {"projectId", "p1"}, {"when", "someday"}}},
    {"Tomorrow",
     "inbox",
     [](TaskChanges& c) { c.when = WhenInput::tomorrow(); },
     [](QuilmTask& t) {
         // Tomorrow is the clock's day plus one: 2025-03-04 gives 2025-03-05.
         t.when = Bucket::anytime;
         t.scheduledFor = Day("2025-03-05");
     },
     {{"when", "2025-03-05"}}},
    {"SomedayClearsTheDay",
     "inArea",
     [](TaskChanges& c) { c.when = WhenInput::someday(); },
     [](QuilmTask& t) {
         // Someday removes inArea's scheduled day of 2025-03-10 but leaves its deadline.
         t.when = Bucket::someday;
         t.scheduledFor.reset();
     },
     {{"when", "someday"}}},
    {"ClearDeadline",
     "inArea",
     [](TaskChanges& c) { c.deadline = std::optional<Day>(); },
     [](QuilmTask& t) { t.deadline.reset(); },
     {{"deadline", nullptr}}},
    {"Tags",
     "inbox",
     [](TaskChanges& c) {
         // Changed tags are normalised as on creation: "b " trims to "b", which repeats the next
         // "b", giving ["b", "A"].
         c.tags = std::vector<std::string>{"b ", "b", "A"};
     },
     [](QuilmTask& t) {
         t.tags = {"b", "A"};
     },
     {{"tags", JSONValue::stringArray({"b", "A"})}}},
    {"Checklist",
     "inbox",
     [](TaskChanges& c) {
         // Supplied checklist items keep their own id, untrimmed title and done flag.
         c.checklist = std::vector<ChecklistItem>{{"c1", " Step ", true}};
     },
     [](QuilmTask& t) {
         t.checklist = {{"c1", " Step ", true}};
     },
     {{"checklist", JSONValue::Array{Object{{"id", "c1"}, {"title", " Step "}, {"done", true}}}}}},
    {"Position",
     "inbox",
     [](TaskChanges& c) { c.position = 5.5; },
     [](QuilmTask& t) { t.position = 5.5; },
     {{"position", 5.5}}},
    {"Complete",
     "inbox",
     [](TaskChanges& c) { c.status = TaskStatus::completed; },
     [](QuilmTask& t) {
         t.status = TaskStatus::completed;
         // Completing stamps completedAt with the clock's time.
         t.completedAt = stamp;
     },
     {{"status", "completed"}}},
    {"Cancel",
     "inbox",
     [](TaskChanges& c) { c.status = TaskStatus::canceled; },
     [](QuilmTask& t) {
         t.status = TaskStatus::canceled;
         // Cancelling stamps completedAt too.
         t.completedAt = stamp;
     },
     {{"status", "canceled"}}},
    {"Reopen",
     "done",
     [](TaskChanges& c) { c.status = TaskStatus::open; },
     [](QuilmTask& t) {
         t.status = TaskStatus::open;
         // Reopening clears completedAt.
         t.completedAt.reset();
     },
     {{"status", "open"}}},
    // Members are sent for every field the change set, changed or not.
    {"UnchangedMembersTravelWithAChange",
     "inbox",
     [](TaskChanges& c) {
         // "Task inbox" is inbox's current title, as SameTitle among the no-op cases shows, and
         // open is its current status. Only notes really changes. The body still carries title,
         // while status is left out.
         c.title = "Task inbox";
         c.notes = "new";
         c.status = TaskStatus::open;
     },
     [](QuilmTask& t) { t.notes = "new"; },
     {{"title", "Task inbox"}, {"notes", "new"}}},
};

class UpdateTask : public TaskOperations, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateTask, ChangesTheTaskAndSendsExactlyTheFieldsSet) {
    const UpdateCase& c = GetParam();
    // Starting from the stored task means any field the case does not touch must keep its value.
    QuilmTask expected = task(c.id);
    c.task(expected);
    // Every real change stamps updatedAt with the clock's time.
    expected.updatedAt = stamp;
    TaskChanges changes;
    c.changes(changes);

    store->updateTask(c.id, changes);

    EXPECT_EQ(task(c.id), expected);
    ASSERT_EQ(store->outbox().size(), 1u);
    EXPECT_EQ(lastWrite().method, "PATCH");
    EXPECT_EQ(lastWrite().path, std::string("/v1/tasks/") + c.id);
    EXPECT_EQ(lastWrite().entity, EntityRef(EntityKind::task, c.id));
    EXPECT_EQ(lastBody(), JSONValue(c.body));
}

INSTANTIATE_TEST_SUITE_P(Changes, UpdateTask, ::testing::ValuesIn(updateCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct NoOpCase {
    const char* name;
    const char* id;
    std::function<void(TaskChanges&)> changes;
};

void PrintTo(const NoOpCase& c, std::ostream* out) {
    *out << c.name;
}

// SameProjectOnly names underHeading's current project, so unlike SameProjectKeepsTheHeading
// nothing is written. UnknownHeadingOnly names no existing heading and is ignored outright.
// UnknownTask changes an id the store does not hold.
const std::vector<NoOpCase> noOpCases = {
    {"Nothing", "inbox", [](TaskChanges&) {}},
    {"SameTitle", "inbox", [](TaskChanges& c) { c.title = "Task inbox"; }},
    {"SameStatus", "done", [](TaskChanges& c) { c.status = TaskStatus::completed; }},
    {"SameProjectOnly", "underHeading",
     [](TaskChanges& c) { c.projectId = std::optional<std::string>("p1"); }},
    {"UnknownHeadingOnly", "underHeading",
     [](TaskChanges& c) { c.headingId = std::optional<std::string>("nope"); }},
    {"UnknownTask", "nope", [](TaskChanges& c) { c.title = "x"; }},
};

class UpdateTaskNoOp : public TaskOperations, public ::testing::WithParamInterface<NoOpCase> {};

TEST_P(UpdateTaskNoOp, QueuesAndSavesNothing) {
    // A copy of every task before the call, compared whole afterwards.
    const auto tasks = store->tasks();
    TaskChanges changes;
    GetParam().changes(changes);
    store->updateTask(GetParam().id, changes);
    EXPECT_EQ(store->tasks(), tasks);
    EXPECT_TRUE(store->outbox().empty());
    // With nothing changed, the store must not persist either.
    EXPECT_EQ(storage->saveCalls(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Changes, UpdateTaskNoOp, ::testing::ValuesIn(noOpCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TaskOperations, SetStatusCompletesAndReopens) {
    store->setStatus(TaskStatus::completed, "inbox");
    EXPECT_EQ(task("inbox").completedAt, stamp);
    EXPECT_EQ(lastBody(), JSONValue(Object{{"status", "completed"}}));
    // Completing an already completed task queues nothing, so the outbox stays at one write.
    store->setStatus(TaskStatus::completed, "inbox");
    EXPECT_EQ(store->outbox().size(), 1u);
    store->setStatus(TaskStatus::open, "inbox");
    EXPECT_FALSE(task("inbox").completedAt);
    EXPECT_EQ(lastBody(), JSONValue(Object{{"status", "open"}}));
    EXPECT_EQ(store->outbox().size(), 2u);
}

// --- trash --------------------------------------------------------------------------------

TEST_F(TaskOperations, TrashingTwiceQueuesOneDelete) {
    QuilmTask before = task("underHeading");
    store->trashTask("underHeading");
    store->trashTask("underHeading");
    // Trashing again, or trashing an unknown id, queues nothing.
    store->trashTask("nope");

    // Trashing keeps the project and heading placement. Only deletedAt and updatedAt change.
    QuilmTask expected = before;
    expected.deletedAt = stamp;
    expected.updatedAt = stamp;
    EXPECT_EQ(task("underHeading"), expected);
    ASSERT_EQ(store->outbox().size(), 1u);
    EXPECT_EQ(lastWrite().method, "DELETE");
    EXPECT_EQ(lastWrite().path, "/v1/tasks/underHeading");
    // The DELETE carries no body.
    EXPECT_FALSE(lastWrite().body);
    EXPECT_EQ(lastWrite().entity, EntityRef(EntityKind::task, "underHeading"));
}

TEST_F(TaskOperations, RestoreReturnsTheTaskWhereItWas) {
    // Restoring a task that is not in the trash queues nothing.
    store->restoreTask("underHeading");
    EXPECT_TRUE(store->outbox().empty());

    QuilmTask before = task("underHeading");
    store->trashTask("underHeading");
    // Advancing the clock by 1000 ms lets the restore's updatedAt, 05:06:08.089, differ from the
    // trash's, 05:06:07.089.
    clock.advanceMs(1000);
    store->restoreTask("underHeading");

    // Restore clears deletedAt and keeps the placement, so only updatedAt differs from the task
    // before trashing.
    QuilmTask expected = before;
    expected.updatedAt = "2025-03-04T05:06:08.089Z";
    EXPECT_EQ(task("underHeading"), expected);
    // The DELETE is followed by the restore POST.
    ASSERT_EQ(store->outbox().size(), 2u);
    EXPECT_EQ(lastWrite().method, "POST");
    EXPECT_EQ(lastWrite().path, "/v1/tasks/underHeading/restore");
    EXPECT_FALSE(lastWrite().body);
}

TEST_F(TaskOperations, EmptyingAnEmptyTrashQueuesNothing) {
    // world() has nothing in the trash, so emptying it neither queues nor saves.
    store->emptyTrash();
    EXPECT_TRUE(store->outbox().empty());
    EXPECT_EQ(storage->saveCalls(), 0u);
}

TEST_F(TaskOperations, EmptyingTheTrashRemovesTrashedTasksAndProjects) {
    TaskChanges changes;
    changes.tags = std::vector<std::string>{"t"};
    // The trashed task carries tags and a checklist when the trash is emptied.
    changes.checklist = std::vector<ChecklistItem>{{"c", "step", false}};
    store->updateTask("inbox", changes);
    store->trashTask("inbox");
    store->trashProject("p2");
    // A copy of an untrashed task, to show that emptying leaves it unchanged.
    const QuilmTask neighbour = task("inArea");

    store->emptyTrash();
    EXPECT_FALSE(store->tasks().contains("inbox"));
    EXPECT_FALSE(store->projects().contains("p2"));
    EXPECT_EQ(task("inArea"), neighbour);
    // world() holds six tasks; only inbox goes, leaving five.
    EXPECT_EQ(store->tasks().size(), 5u);
    // The last write is the single trash-empty POST, after the update, the DELETE and the project
    // trash.
    EXPECT_EQ(lastWrite().method, "POST");
    EXPECT_EQ(lastWrite().path, "/v1/trash/empty");
    EXPECT_FALSE(lastWrite().body);
    EXPECT_EQ(lastWrite().entity, EntityRef(EntityKind::trash, "trash"));
    EXPECT_TRUE(store->trashIsEmpty());
}

TEST_F(TaskOperations, EmptyingATrashWithOnlyAProject) {
    // A trashed project alone is enough for emptyTrash to queue its POST. That makes two writes:
    // the project trash and the empty.
    store->trashProject("p2");
    store->emptyTrash();
    EXPECT_FALSE(store->projects().contains("p2"));
    EXPECT_EQ(store->outbox().size(), 2u);
    EXPECT_EQ(lastWrite().path, "/v1/trash/empty");
}

// --- reordering ---------------------------------------------------------------------------

class Reorder : public StoreTest {
protected:
    // Four inbox tasks at 1000, 2000, 3000 and 5000; the gap between c and d is wider than the
    // others.
    void SetUp() override {
        Snapshot snapshot;
        snapshot.tasks = {makeTask("a", 1000), makeTask("b", 2000), makeTask("c", 3000),
                          makeTask("d", 5000)};
        seed(snapshot);
        open();
    }

    // Builds the shown list that moveTasks takes, from the stored tasks in the given order. A list
    // may leave tasks out, as d is in DraggingTheFirstRowToTheEnd.
    std::vector<QuilmTask> rows(std::initializer_list<const char*> ids) const {
        std::vector<QuilmTask> shown;
        for (const char* id : ids)
            shown.push_back(task(id));
        return shown;
    }

    // Checks that every queued write is a PATCH carrying position alone, and returns the id and
    // position of each, in queue order.
    std::vector<std::pair<std::string, double>> sentPositions() const {
        std::vector<std::pair<std::string, double>> sent;
        for (const PendingWrite& write : store->outbox()) {
            EXPECT_EQ(write.method, "PATCH");
            EXPECT_EQ(write.body->asObject().size(), 1u);
            sent.emplace_back(write.entity.id, write.body->find("position")->asNumber());
        }
        return sent;
    }
};

// after names the row above and before the row below. An absent or unknown id means no neighbour
// on that side.
struct MoveCase {
    const char* name;
    std::optional<std::string> after;
    std::optional<std::string> before;
    std::optional<double> position; // nothing: no write
};

void PrintTo(const MoveCase& c, std::ostream* out) {
    *out << c.name;
}

class MoveTask : public Reorder, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTask, PlacesTheTaskBetweenItsNeighbours) {
    const MoveCase& c = GetParam();
    store->moveTask("c", c.after, c.before);
    if (!c.position) {
        EXPECT_TRUE(store->outbox().empty());
        return;
    }
    EXPECT_EQ(task("c").position, *c.position);
    // There is exactly one write, and it is for c.
    EXPECT_EQ(sentPositions(), (std::vector<std::pair<std::string, double>>{{"c", *c.position}}));
    EXPECT_EQ(lastWrite().path, "/v1/tasks/c");
}

// Worked: between a at 1000 and b at 2000 gives 1500. Below nothing and above a gives 1000 - 1024
// = -24. After d at 5000 gives 6024. With b and d, c's own slot between them is ignored, giving
// (2000 + 5000) / 2 = 3500. Naming c itself as a neighbour writes nothing.
INSTANTIATE_TEST_SUITE_P(
    Neighbours, MoveTask,
    ::testing::Values(MoveCase{"Between", "a", "b", 1500}, MoveCase{"Top", {}, "a", -24},
                      MoveCase{"Bottom", "d", {}, 6024}, MoveCase{"Alone", {}, {}, nowMs},
                      MoveCase{"UnknownNeighbourIsAbsent", "nope", "a", -24},
                      MoveCase{"OwnIDAbove", "c", "d", {}}, MoveCase{"OwnIDBelow", "a", "c", {}},
                      MoveCase{"FarNeighbours", "b", "d", 3500},
                      MoveCase{"UnknownBelowIsAbsent", "b", std::string("x"), 3024}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Reorder, MovingToTheSamePositionSendsNothing) {
    // b at 2000 sits exactly between a at 1000 and c at 3000.
    store->moveTask("b", "a", "c");
    EXPECT_TRUE(store->outbox().empty());
    // An unknown task id queues nothing.
    store->moveTask("nope", "a", "c");
    EXPECT_TRUE(store->outbox().empty());
}

TEST_F(Reorder, DraggingTheFirstRowToTheEnd) {
    // a goes from index 0 to index 3, after c. Only the shown rows count, so its neighbour is c at
    // 3000 and a gets 3000 + 1024 = 4024, although d sits at 5000.
    store->moveTasks(rows({"a", "b", "c"}), {0}, 3);
    EXPECT_EQ(sentPositions(), (std::vector<std::pair<std::string, double>>{{"a", 4024}}));
}

struct DragCase {
    const char* name;
    // Indexes of the picked rows in the list before the drag.
    std::set<std::size_t> from;
    // An insertion index into the list before the drag, from 0 to its size.
    std::size_t to;
    std::vector<std::string> order; // after the drag
};

void PrintTo(const DragCase& c, std::ostream* out) {
    *out << c.name;
}

class Drag : public Reorder, public ::testing::WithParamInterface<DragCase> {};

// The list shows exactly the order the gesture asked for, and every moved row is written once.
TEST_P(Drag, GivesTheAskedOrderWithOneWritePerMovedRow) {
    const DragCase& c = GetParam();
    // All four rows are shown, so indexes 0 to 3 map to a to d.
    store->moveTasks(rows({"a", "b", "c", "d"}), c.from, c.to);

    std::vector<std::string> order;
    // The order read back comes from the positions the store now holds.
    for (const QuilmTask& row : store->tasks(ListKind::inbox))
        order.push_back(row.id);
    EXPECT_EQ(order, c.order);

    std::vector<std::string> written;
    for (const auto& [id, position] : sentPositions())
        written.push_back(id);
    std::vector<std::string> moved;
    // Index i maps to the letter 'a' + i. The set iterates in ascending order, so moved is sorted,
    // and written is sorted to match whatever order the writes were queued in.
    for (std::size_t index : c.from)
        moved.push_back(std::string(1, static_cast<char>('a' + index)));
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, moved);
}

// Worked: TwoApartToTheEnd moves a and c after d, keeping their order, giving b, d, a, c.
// ThreeDown inserts at d's own slot; a, b and d keep their order after c, giving c, a, b, d. Every
// picked row is still written once.
INSTANTIATE_TEST_SUITE_P(
    Gestures, Drag,
    ::testing::Values(DragCase{"OneDown", {0}, 3, {"b", "c", "a", "d"}},
                      DragCase{"OneUp", {3}, 1, {"a", "d", "b", "c"}},
                      DragCase{"OneToTheTop", {2}, 0, {"c", "a", "b", "d"}},
                      DragCase{"TwoApartToTheEnd", {0, 2}, 4, {"b", "d", "a", "c"}},
                      DragCase{"TwoApartToTheTop", {1, 3}, 0, {"b", "d", "a", "c"}},
                      DragCase{"TwoApartIntoTheMiddle", {0, 3}, 2, {"b", "a", "d", "c"}},
                      DragCase{"TwoAdjacentDown", {0, 1}, 3, {"c", "a", "b", "d"}},
                      DragCase{"TwoAdjacentUp", {2, 3}, 1, {"a", "c", "d", "b"}},
                      DragCase{"ThreeDown", {0, 1, 3}, 3, {"c", "a", "b", "d"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Reorder, RowsDraggedBetweenTiedNeighboursStillComeOutInTheAskedOrder) {
    Snapshot snapshot;
    // Seeding and opening again replaces the fixture's four tasks with three at the same position.
    snapshot.tasks = {makeTask("x", 1000), makeTask("y", 1000), makeTask("z", 1000)};
    seed(snapshot);
    open();
    // z goes to index 1, between x and y, whose positions are equal, yet the result must read x,
    // z, y.
    store->moveTasks(rows({"x", "y", "z"}), {2}, 1);
    std::vector<std::string> order;
    for (const QuilmTask& row : store->tasks(ListKind::inbox))
        order.push_back(row.id);
    EXPECT_EQ(order, (std::vector<std::string>{"x", "z", "y"}));
}

TEST_F(Reorder, DraggingARowBackToItsPlaceSendsNothing) {
    // Dropping b at index 1 or 2 puts it back between a and c. An empty selection moves nothing.
    store->moveTasks(rows({"a", "b", "c"}), {1}, 1);
    store->moveTasks(rows({"a", "b", "c"}), {1}, 2);
    store->moveTasks(rows({"a", "b", "c"}), {}, 0);
    EXPECT_TRUE(store->outbox().empty());
}

} // namespace
} // namespace quilm::test
