// The sidebar's rows and actions over a small account: which sections show, badges, drops,
// deleting areas, the Add menu and the project menu, and rows that follow the store's edits.
#include "viewmodels/SidebarModel.h"

#include "AccountFixture.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

namespace quilm::test {
namespace {

class SidebarTest : public ::testing::Test {
protected:
    // Tests seed the account with project(), area() and task() first and only then call this,
    // because account.open() builds the store from what was seeded before the model is pointed at
    // it and at the window state.
    SidebarModel& open() {
        account.open();
        model.setStore(account.store.get());
        model.setState(&state);
        return model;
    }

    // The rows as "section/title" lines, to compare whole sidebars at once.
    std::vector<std::string> lines() {
        // Rows are rebuilt after the store's edit event has finished (see
        // EditsReachTheRowsOnceTheEventIsDone), so pending events are run first or the lines would
        // show the sidebar from before the last edit.
        QCoreApplication::processEvents();
        std::vector<std::string> out;
        for (const SidebarRow& row : model.rows())
            out.push_back((row.section + "/" + row.title).toStdString());
        return out;
    }

    // Throws instead of returning a sentinel, so a missing row fails the test with the item's key
    // rather than reading a bogus row.
    const SidebarRow& row(const SidebarItem& item) {
        QCoreApplication::processEvents();
        for (const SidebarRow& row : model.rows())
            if (row.item == item)
                return row;
        throw std::runtime_error("no row " + item.toKey().toStdString());
    }

    // The account is declared before state and model, and members are destroyed in reverse order,
    // so the model goes first and never outlives the store and state that open() gives it.
    AccountFixture account;
    // The window starts on Today, the second list row, which is why selectedRow() is 1 right after
    // opening.
    SceneState state{SidebarItem::forList(ListKind::today)};
    SidebarModel model;
};

// The seven list rows always come first, so index 7 is the first row after them, both for the tag
// slice and for select(7).
const std::vector<std::string> listLines = {"lists/Inbox",   "lists/Today",   "lists/Upcoming",
                                            "lists/Anytime", "lists/Someday", "lists/Logbook",
                                            "lists/Trash"};

TEST_F(SidebarTest, AnEmptyAccountShowsOnlyTheLists) {
    open();
    EXPECT_EQ(lines(), listLines);
    EXPECT_EQ(model.sectionTitle("projects"), "Projects");
    EXPECT_EQ(model.sectionTitle("tags"), "Tags");
    // An area that does not exist has no section title, only an empty string.
    EXPECT_EQ(model.sectionTitle("area:a1"), "");
}

// Traced: p3 is completed and p4 deleted, so neither shows; p2 has no title and shows as "New
// Project"; a3 is deleted; "old" sits only on a completed task; an area's own row comes before its
// projects; "Home" and "home" are two tags, ordered by code point as Home, errand, home.
TEST_F(SidebarTest, SectionsHoldActiveProjectsAreasAndTagsOfOpenTasks) {
    account.project("p1", "Loose");
    account.project("p2", "").areaId = "a1";
    account.project("p3", "Done").status = TaskStatus::completed;
    account.project("p4", "Binned").deletedAt = "2025-01-02T00:00:00.000Z";
    account.project("p5", "Home build").areaId = "a2";
    account.area("a1", "Work");
    account.area("a2", "");
    account.area("a3", "Gone").deletedAt = "2025-01-02T00:00:00.000Z";
    account.task("t1").tags = {"errand", "Home"};
    account.task("t2").tags = {"home"};
    QuilmTask& finished = account.task("t3");
    finished.tags = {"old"};
    finished.status = TaskStatus::completed;
    open();

    std::vector<std::string> expected = listLines;
    for (const char* line : {"projects/Loose", "area:a1/Work", "area:a1/New Project", "area:a2/",
                             "area:a2/Home build", "tags/Home", "tags/errand", "tags/home"})
        expected.push_back(line);
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(row(SidebarItem::forArea("a1")).symbol, "square.grid.2x2");
    EXPECT_EQ(row(SidebarItem::forProject("p1")).symbol, "circle.dashed");
    EXPECT_EQ(row(SidebarItem::forTag("home")).symbol, "tag");
    EXPECT_EQ(row(SidebarItem::forList(ListKind::someday)).tint, "pink");

    // Only the two undeleted areas are offered; a3 is left out.
    const QVariantList choices = model.areaChoices();
    ASSERT_EQ(choices.size(), 2);
    EXPECT_EQ(choices[0].toMap()["title"].toString(), "Work");
    EXPECT_EQ(choices[1].toMap()["id"].toString(), "a2");
}

// Even numbers give "T" tags and odd ones "t", and every tag sits on two tasks while "shared" is
// on 300, so the sidebar must drop duplicates and order them: all "T…" tags, then "shared", then
// all "t…".
TEST_F(SidebarTest, ManyTagsAreListedOnceEachInCodePointOrder) {
    std::vector<std::string> expected;
    for (int i = 0; i < 300; ++i) {
        const std::string tag = (i % 2 ? "t" : "T") + std::to_string(i);
        account.task("a" + std::to_string(i)).tags = {tag, "shared"};
        account.task("b" + std::to_string(i)).tags = {tag};
        expected.push_back("tags/" + tag);
    }
    expected.push_back("tags/shared");
    // Every expected line has the same "tags/" prefix, so std::sort's byte order on the lines
    // equals code-point order on the tags.
    std::sort(expected.begin(), expected.end());
    open();
    const std::vector<std::string> all = lines();
    EXPECT_EQ(std::vector<std::string>(all.begin() + 7, all.end()), expected);
}

// i1 and i2 give Inbox 2; d1, in anytime with a scheduled day, is the single Today task; s1 in
// someday raises no badge, because only Inbox and Today show counts.
TEST_F(SidebarTest, OnlyInboxAndTodayCarryBadgesAndTheyFollowEdits) {
    account.task("i1");
    account.task("i2");
    QuilmTask& today = account.task("d1");
    today.when = Bucket::anytime;
    today.scheduledFor = Day("2025-03-04");
    QuilmTask& someday = account.task("s1");
    someday.when = Bucket::someday;
    open();
    EXPECT_EQ(row(SidebarItem::forList(ListKind::inbox)).badge, 2);
    EXPECT_EQ(row(SidebarItem::forList(ListKind::today)).badge, 1);
    for (ListKind list : {ListKind::upcoming, ListKind::anytime, ListKind::someday,
                          ListKind::logbook, ListKind::trash})
        EXPECT_EQ(row(SidebarItem::forList(list)).badge, 0);

    // A badge change updates its row in place: no reset, no rows removed.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // The spies start after opening, so they count only what completing d1 causes: exactly one
    // dataChanged and no reset or removed rows.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    account.store->setStatus(TaskStatus::completed, "d1");
    EXPECT_EQ(row(SidebarItem::forList(ListKind::today)).badge, 0);
    EXPECT_EQ(resets.count() + removed.count(), 0);
    EXPECT_EQ(changed.count(), 1);

    // A new day moves the scheduled task's count.
    TaskChanges tomorrow;
    // Moving i1 to tomorrow takes it out of Inbox (2 to 1 after d1's completion); after the clock
    // moves on 24 × 3600 × 1000 = 86,400,000 ms and refreshToday runs, i1 is the one Today task,
    // since d1 is completed.
    tomorrow.when = WhenInput::tomorrow();
    account.store->updateTask("i1", tomorrow);
    EXPECT_EQ(row(SidebarItem::forList(ListKind::inbox)).badge, 1);
    account.clock.advanceMs(24 * 3600 * 1000);
    account.store->refreshToday();
    EXPECT_EQ(row(SidebarItem::forList(ListKind::today)).badge, 1);
}

// Badges and tags kept up from the changed tasks alone stay those of the store's queries.
TEST_F(SidebarTest, NamedTaskChangesKeepBadgesAndTagsEqualToTheStoresCounts) {
    // Twenty tasks share tag0 to tag3, five tasks each.
    for (int i = 0; i < 20; ++i)
        account.task("t" + std::to_string(i)).tags = {"tag" + std::to_string(i % 4)};
    account.open();
    model.setStore(account.store.get());
    model.setState(&state);
    QuilmStore& store = *account.store;
    // A fixed seed replays the same 300 edits on every run, so the step printed on failure can be
    // reproduced.
    QRandomGenerator random(5);
    for (int step = 0; step < 300; ++step) {
        // bounded(22) gives t0 to t21, two beyond the twenty seeded, so some steps name an id that
        // no seeded task has.
        const std::string id = "t" + std::to_string(random.bounded(22));
        TaskChanges change;
        switch (random.bounded(5)) {
        case 0:
            store.setStatus(random.bounded(2) ? TaskStatus::completed : TaskStatus::open, id);
            break;
        case 1:
            // The second bounded(2) is drawn only when the first draw is not 0, so each bucket
            // gets about a third of these edits.
            change.when = random.bounded(3) == 0 ? WhenInput::inbox()
                          : random.bounded(2)    ? WhenInput::today()
                                                 : WhenInput::someday();
            store.updateTask(id, change);
            break;
        case 2:
            // Both picks come from tag0 to tag5, so a task can get a duplicate such as
            // {"tag2","tag2"} or a tag no other task has.
            change.tags = {"tag" + std::to_string(random.bounded(6)),
                           "tag" + std::to_string(random.bounded(6))};
            store.updateTask(id, change);
            break;
        case 3:
            random.bounded(2) ? store.trashTask(id) : store.restoreTask(id);
            break;
        case 4: {
            TaskDraft draft("new");
            // tag6 and tag7 can only appear through new tasks, so brand-new tags enter the sidebar
            // through addTask.
            draft.tags = {"tag" + std::to_string(random.bounded(8))};
            store.addTask(draft);
            break;
        }
        }
        // The store's own allTags() and count() are the reference, compared after every single
        // step.
        std::vector<std::string> expected = listLines;
        for (const std::string& tag : store.allTags())
            expected.push_back("tags/" + tag);
        ASSERT_EQ(lines(), expected) << "step " << step;
        ASSERT_EQ(row(SidebarItem::forList(ListKind::inbox)).badge,
                  int(store.count(ListKind::inbox)));
        ASSERT_EQ(row(SidebarItem::forList(ListKind::today)).badge,
                  int(store.count(ListKind::today)));
    }
}

// Thousands of tag edits over a few tasks: what each task lent before its edit is taken back
// however long the window stays open.
TEST_F(SidebarTest, ALongRunOfTagEditsKeepsTagsAndBadgesEqualToTheStores) {
    // Six tasks, each with its own tag from tag0 to tag5.
    for (int i = 0; i < 6; ++i)
        account.task("t" + std::to_string(i)).tags = {"tag" + std::to_string(i)};
    open();
    QuilmStore& store = *account.store;
    for (int step = 0; step < 1500; ++step) {
        const std::string id = "t" + std::to_string(step % 6);
        TaskChanges change;
        // Moduli 7 and 11 give many pairs, e.g. step 22 gives tag1 and tag0, step 77 gives tag0
        // twice; each edit replaces the task's tags, so the old ones must be taken back from the
        // counts.
        change.tags = {"tag" + std::to_string(step % 7), "tag" + std::to_string(step % 11)};
        // Every fifth step also moves the task: odd steps such as 5 go to Today and even ones such
        // as 10 go to Inbox.
        if (step % 5 == 0)
            change.when = step % 2 ? WhenInput::today() : WhenInput::inbox();
        store.updateTask(id, change);
        // Checks run only at steps 0, 293, 586, 879, 1172, 1465 and 1499, so hundreds of edits
        // pile up between comparisons.
        if (step % 293 != 0 && step != 1499)
            continue;
        std::vector<std::string> expected = listLines;
        for (const std::string& tag : store.allTags())
            expected.push_back("tags/" + tag);
        ASSERT_EQ(lines(), expected) << "step " << step;
        ASSERT_EQ(row(SidebarItem::forList(ListKind::inbox)).badge,
                  int(store.count(ListKind::inbox)));
        ASSERT_EQ(row(SidebarItem::forList(ListKind::today)).badge,
                  int(store.count(ListKind::today)));
    }
}

TEST_F(SidebarTest, EditsReachTheRowsOnceTheEventIsDone) {
    open();
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    const Area area = account.store->addArea("Garden");
    account.store->addProject("Shed", area.id);
    // Both adds happen in the same event, so the seven list rows are still all there until the
    // event loop runs.
    EXPECT_EQ(model.rowCount(), 7) << "the rows are rebuilt after the edit, not inside it";
    QCoreApplication::processEvents();
    EXPECT_EQ(inserted.count(), 1) << "two tables changed, one rebuild";
    // The area row and the Shed project row arrive in one insertion: 7 + 2 = 9.
    EXPECT_EQ(model.rowCount(), 9);
}

TEST_F(SidebarTest, SelectedRowFollowsTheWindowsSelection) {
    account.project("p1");
    open();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.selectedRow(), 1);
    // Row 7 is p1, the only row after the seven lists.
    model.select(7);
    EXPECT_EQ(state.selection(), SidebarItem::forProject("p1"));
    EXPECT_EQ(model.selectedRow(), 7);
    state.setSearchText("milk");
    model.select(0);
    EXPECT_EQ(state.searchText(), "milk") << "selecting keeps the search";
    state.setSelection(SidebarItem::forTag("nowhere"));
    // A tag no task carries has no row, so the selection maps to -1.
    EXPECT_EQ(model.selectedRow(), -1);
}

TEST_F(SidebarTest, DropsAreAcceptedWhenOneIdNamesATask) {
    account.task("t1");
    account.project("p1");
    account.area("a1");
    open();
    // A drop whose ids name no task is refused and writes nothing to the store.
    EXPECT_FALSE(model.dropTasks({"gone"}, SidebarItem::forList(ListKind::logbook)));
    EXPECT_EQ(account.writes(), 0u);
    // One real id is enough: the unknown "gone" is skipped and t1 is completed by the Logbook
    // drop.
    EXPECT_TRUE(model.dropTasks({"gone", "t1"}, SidebarItem::forList(ListKind::logbook)));
    EXPECT_EQ(account.store->tasks().at("t1").status, TaskStatus::completed);
    EXPECT_TRUE(model.dropTasks({"t1"}, SidebarItem::forProject("p1")));
    EXPECT_EQ(account.store->tasks().at("t1").projectId, "p1");
    // The tag need not exist yet; t1, which had no tags, ends with exactly {"garden"}.
    EXPECT_TRUE(model.dropTasks({"t1"}, SidebarItem::forTag("garden")));
    EXPECT_EQ(account.store->tasks().at("t1").tags, std::vector<std::string>{"garden"});
}

TEST_F(SidebarTest, DeletingTheShownAreaMovesTheWindowToTodayFirst) {
    account.area("a1");
    account.area("a2");
    account.project("p1").areaId = "a1";
    open();
    state.show(SidebarItem::forArea("a1"));
    // Starts true so that a selection change that never fires also fails the check; the handler
    // records whether a1 was already trashed at the moment the window left it.
    bool trashedWhenLeft = true;
    QObject::connect(&state, &SceneState::selectionChanged, [&] {
        trashedWhenLeft = account.store->areas().at("a1").deletedAt.has_value();
    });
    model.deleteArea("a1");
    EXPECT_EQ(state.selection(), SidebarItem::forList(ListKind::today));
    EXPECT_FALSE(trashedWhenLeft);
    EXPECT_TRUE(account.store->areas().at("a1").deletedAt);
    // Trashing the area also detaches its project.
    EXPECT_FALSE(account.store->projects().at("p1").areaId);

    // The trashed a1 is shown again only to prove that deleting a different area leaves the
    // selection alone.
    state.show(SidebarItem::forArea("a1"));
    model.deleteArea("a2");
    EXPECT_EQ(state.selection(), SidebarItem::forArea("a1")) << "another area's deletion";
    EXPECT_TRUE(account.store->areas().at("a2").deletedAt);
}

TEST_F(SidebarTest, NewProjectAndAreaAreShownWithTheSearchCleared) {
    open();
    state.setSearchText("milk");
    // The expanded task is set so the test can check that a new project collapses it as well as
    // clearing the search.
    state.setExpandedTaskID("t1");
    model.newProject();
    ASSERT_EQ(account.store->projects().size(), 1u);
    // The account starts empty, so the only project in the map is the one just made.
    const Project& project = account.store->projects().begin()->second;
    EXPECT_EQ(project.title, "New Project");
    EXPECT_FALSE(project.areaId);
    EXPECT_EQ(state.selection(), SidebarItem::forProject(project.id));
    EXPECT_EQ(state.searchText(), "");
    EXPECT_FALSE(state.expandedTaskID());

    state.setSearchText("milk");
    model.newArea();
    ASSERT_EQ(account.store->areas().size(), 1u);
    const Area& area = account.store->areas().begin()->second;
    EXPECT_EQ(area.title, "New Area");
    EXPECT_EQ(state.selection(), SidebarItem::forArea(area.id));
    EXPECT_EQ(state.searchText(), "");
}

// p1 stays shown while the menu edits p1, p2 and p3, which proves the menu never moves the
// selection.
TEST_F(SidebarTest, TheProjectMenuChangesTheProjectButNotTheSelection) {
    account.project("p1", "Fence");
    account.project("p2", "Roof");
    account.project("p3", "Door");
    account.area("a1", "Home");
    open();
    state.show(SidebarItem::forProject("p1"));

    model.moveProjectToArea("p2", "a1");
    EXPECT_EQ(row(SidebarItem::forProject("p2")).section, "area:a1");
    // An empty area id moves the project back under the loose "projects" section.
    model.moveProjectToArea("p2", "");
    EXPECT_EQ(row(SidebarItem::forProject("p2")).section, "projects");

    model.setProjectStatus("p1", TaskStatusType::Status::Completed);
    model.setProjectStatus("p2", TaskStatusType::Status::Canceled);
    model.setProjectStatus("p3", TaskStatusType::Status::Open);
    EXPECT_EQ(account.store->projects().at("p1").status, TaskStatus::completed);
    EXPECT_EQ(account.store->projects().at("p2").status, TaskStatus::canceled);
    EXPECT_EQ(account.store->projects().at("p3").status, TaskStatus::open);
    model.trashProject("p3");
    EXPECT_TRUE(account.store->projects().at("p3").deletedAt);
    std::vector<std::string> expected = listLines;
    expected.push_back("area:a1/Home");
    EXPECT_EQ(lines(), expected) << "finished and trashed projects leave the sidebar";
    EXPECT_EQ(state.selection(), SidebarItem::forProject("p1"));
    // The selection still names p1, but its completed project has no row left, so there is no
    // selected row.
    EXPECT_EQ(model.selectedRow(), -1);
}

} // namespace
} // namespace quilm::test
