// The list headers' logic: which header an item gets, the Logbook's count and flowers, the
// Trash's button, the project and area headers that write their fields back once, on submit or
// when they go away, and the project buttons of the search and area headers.
#include "viewmodels/ListHeaderModel.h"
#include "viewmodels/ProjectButtonsModel.h"
#include "viewmodels/RecordHeaderModel.h"

#include "AccountFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace quilm::test {
namespace {

using H = ListHeaderModel::Header;

// Table test of which header each sidebar item gets. List and tag items carry a title, symbol and
// tint. Project and area items expect empty strings for all three, and an id missing from the
// store expects H::None. "binned" is trashed yet still expects H::Project, so a trashed project
// keeps its header.
TEST(ListHeader, ChoosesTheHeaderByItem) {
    struct Case {
        SidebarItem item;
        ListHeaderModel::Header header;
        const char* title;
        const char* symbol;
        const char* tint;
    };
    const std::vector<Case> cases = {
        {SidebarItem::forList(ListKind::inbox), H::Title, "Inbox", "tray.fill", "sky"},
        {SidebarItem::forList(ListKind::today), H::Title, "Today", "sun.max.fill", "sun"},
        {SidebarItem::forList(ListKind::upcoming), H::Title, "Upcoming", "calendar", "coral"},
        {SidebarItem::forList(ListKind::anytime), H::Title, "Anytime", "square.stack.fill",
         "violet"},
        {SidebarItem::forList(ListKind::someday), H::Title, "Someday", "moon.zzz.fill", "pink"},
        {SidebarItem::forList(ListKind::logbook), H::Logbook, "Logbook", "checkmark.seal.fill",
         "leaf"},
        {SidebarItem::forList(ListKind::trash), H::Trash, "Trash", "trash.fill", "muted"},
        {SidebarItem::forTag("Errands"), H::Title, "Errands", "tag.fill", "violet"},
        {SidebarItem::forSearch(), H::Search, "Search", "magnifyingglass", "muted"},
        {SidebarItem::forProject("p1"), H::Project, "", "", ""},
        {SidebarItem::forProject("binned"), H::Project, "", "", ""},
        {SidebarItem::forProject("gone"), H::None, "", "", ""},
        {SidebarItem::forArea("a1"), H::Area, "", "", ""},
        {SidebarItem::forArea("gone"), H::None, "", "", ""},
    };
    // Records are declared on the fixture before open(). After that, the test changes data only
    // through account.store.
    AccountFixture account;
    account.project("p1");
    // Only this project has deletedAt set, which separates it from p1 while the table still
    // expects the same header kind for both.
    account.project("binned").deletedAt = "2025-01-02T00:00:00.000Z";
    account.area("a1");
    account.open();
    // One model serves every row, so each setItem must replace everything the previous item left
    // in header, title, symbol and tint.
    ListHeaderModel model;
    model.setStore(account.store.get());
    for (const Case& c : cases) {
        model.setItem(c.item);
        // The item's key is streamed after each expectation so that a failing row names its item.
        const std::string key = c.item.toKey().toStdString();
        EXPECT_EQ(model.header(), c.header) << key;
        EXPECT_EQ(model.title(), c.title) << key;
        EXPECT_EQ(model.symbol(), c.symbol) << key;
        EXPECT_EQ(model.tint(), c.tint) << key;
    }

    // A project that arrives later gets its header then.
    model.setItem(SidebarItem::forProject("later"));
    // "later" is not in the store yet, so the header is None.
    EXPECT_EQ(model.header(), H::None);
    // addProject returns the new record, whose id comes from the store. The test selects that id
    // afresh with setItem rather than expecting the earlier "later" item to change.
    const Project added = account.store->addProject("Later", std::nullopt);
    model.setItem(SidebarItem::forProject(added.id));
    EXPECT_EQ(model.header(), H::Project);
}

// Cases trace bloomed against flowers. 0 completions give 0 flowers, 3 give 3, and 12 give 7. The
// flower count caps at seven while bloomed and bloomedText keep the full 12 ("12 bloomed this
// week").
TEST(ListHeader, LogbookCountsBloomsAndDrawsAtMostSevenFlowers) {
    struct Case {
        int completed;
        int flowers;
    };
    for (const Case c : {Case{0, 0}, Case{3, 3}, Case{12, 7}}) {
        // A fresh fixture per case keeps completions from earlier cases out of the count.
        AccountFixture account;
        for (int i = 0; i < c.completed; ++i) {
            QuilmTask& task = account.task("t" + std::to_string(i));
            task.status = TaskStatus::completed;
            // Every counted completion is dated 2025-03-01. The excluded "old" one below is dated
            // 2025-02-01.
            task.completedAt = "2025-03-01T10:00:00.000Z";
        }
        // Neither canceled nor old completions bloom.
        QuilmTask& canceled = account.task("c");
        // A cancellation dated 2025-03-03 is newer than the counted ones, so it is left out by its
        // status, not its date.
        canceled.status = TaskStatus::canceled;
        canceled.completedAt = "2025-03-03T10:00:00.000Z";
        QuilmTask& old = account.task("o");
        old.status = TaskStatus::completed;
        old.completedAt = "2025-02-01T10:00:00.000Z";
        account.open();
        ListHeaderModel model;
        model.setStore(account.store.get());
        model.setItem(SidebarItem::forList(ListKind::logbook));
        // The two decoy tasks add nothing, so bloomed equals exactly the loop's count.
        EXPECT_EQ(model.bloomed(), c.completed);
        EXPECT_EQ(model.flowerCount(), c.flowers);
        EXPECT_EQ(model.bloomedText().toStdString(),
                  std::to_string(c.completed) + " bloomed this week");
    }
}

// The Trash header's emptiness follows the store. trashIsEmpty flips after trashProject with no
// new setItem.
TEST(ListHeader, EmptyTrashIsOffUntilSomethingIsTrashed) {
    AccountFixture account;
    account.project("p1");
    account.open();
    ListHeaderModel model;
    model.setStore(account.store.get());
    model.setItem(SidebarItem::forList(ListKind::trash));
    EXPECT_TRUE(model.trashIsEmpty());
    // Trashing a project, with no task in the Trash, is enough to make it non-empty.
    account.store->trashProject("p1");
    EXPECT_FALSE(model.trashIsEmpty()) << "a trashed project alone fills the Trash";
    // emptyTrash goes through the model and leaves the Trash empty again.
    model.emptyTrash();
    EXPECT_TRUE(model.trashIsEmpty());
}

// The fixture has p1 "Fence" with notes and p2 "Roof". The header is bound to the store, a scene
// state selected on p1, and record p1, so finish and trash can be seen moving the selection away.
class ProjectHeaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Project& fence = account.project("p1", "Fence");
        fence.notes = "Paint it";
        account.project("p2", "Roof");
        account.open();
        // The header is held in a unique_ptr so a test can destroy it with reset(). That is when
        // an edit still held in the fields is written.
        header = std::make_unique<ProjectHeaderModel>();
        header->setStore(account.store.get());
        header->setState(&state);
        header->setRecordID("p1");
    }

    // Reads the record as the store has it now. at() throws if the id is missing.
    const Project& project(const char* id) { return account.store->projects().at(id); }

    AccountFixture account;
    SceneState state{SidebarItem::forProject("p1")};
    std::unique_ptr<ProjectHeaderModel> header;
};

TEST_F(ProjectHeaderTest, TypingWritesNothingLeavingWritesOnce) {
    // Fields start from the stored record.
    EXPECT_EQ(header->title(), "Fence");
    EXPECT_EQ(header->notes(), "Paint it");
    for (const char* typed : {"F", "Fe", "Fen", "Fence 2"})
        header->setTitle(typed);
    // Each keystroke only changes the field, so nothing is written while typing.
    EXPECT_EQ(account.writes(), 0u);
    // Destroying the header writes the last typed title once.
    header.reset();
    ASSERT_EQ(account.writes(), 1u);
    EXPECT_EQ(project("p1").title, "Fence 2");
    // The write's body holds only the changed title, not the untouched notes.
    EXPECT_EQ(encodeJSON(*account.store->outbox().back().body), R"({"title":"Fence 2"})");
}

// setRecordID writes p1's changed notes once, leaves its title alone, then loads p2's fields. p2's
// notes are empty.
TEST_F(ProjectHeaderTest, SwitchingProjectsSavesTheNotesOnceAndLoadsTheOther) {
    header->setNotes("Paint it green");
    header->setRecordID("p2");
    ASSERT_EQ(account.writes(), 1u);
    EXPECT_EQ(project("p1").notes, "Paint it green");
    EXPECT_EQ(project("p1").title, "Fence");
    EXPECT_EQ(header->title(), "Roof");
    EXPECT_EQ(header->notes(), "");
    header.reset();
    // p2 was never edited, so destroying the header now writes nothing.
    EXPECT_EQ(account.writes(), 1u) << "nothing changed on the second project";
}

TEST_F(ProjectHeaderTest, BlankNamesAreNeverSaved) {
    // Blanks of spaces and tabs, and the empty string, are refused on commit. The stored title
    // stays "Fence" while the field keeps the typed text.
    for (const char* blank : {"", "   ", " \t "}) {
        header->setTitle(blank);
        header->commit();
        EXPECT_EQ(project("p1").title, "Fence");
        EXPECT_EQ(header->title(), blank) << "the field keeps what was typed";
    }
    // "\tFence  " trims to the stored "Fence", so committing it writes nothing.
    header->setTitle("\tFence  ");
    header->commit();
    EXPECT_EQ(account.writes(), 0u);
    // "  Gate " trims to "Gate", which differs, so this commit is the only write.
    header->setTitle("  Gate ");
    header->commit();
    EXPECT_EQ(project("p1").title, "Gate");
    EXPECT_EQ(account.writes(), 1u);
}

// addHeading closes the field whether or not it adds. A whitespace-only title adds nothing. "
// Posts " adds "Posts" under the header's project p1 and clears the field.
TEST_F(ProjectHeaderTest, NewHeadingFieldAddsTrimmedTitlesAndClosesEitherWay) {
    header->setAddingHeading(true);
    header->setNewHeading(" \t");
    header->addHeading();
    EXPECT_FALSE(header->isAddingHeading());
    EXPECT_TRUE(account.store->headings().empty());

    header->setAddingHeading(true);
    header->setNewHeading("  Posts ");
    header->addHeading();
    EXPECT_FALSE(header->isAddingHeading());
    EXPECT_EQ(header->newHeading(), "");
    ASSERT_EQ(account.store->headings().size(), 1u);
    EXPECT_EQ(account.store->headings().begin()->second.title, "Posts");
    EXPECT_EQ(account.store->headings().begin()->second.projectId, "p1");
}

TEST_F(ProjectHeaderTest, FinishingOrTrashingLeavesForTodayFirst) {
    Project before;
    // The flag starts true so that the EXPECT_FALSE checks fail if selectionChanged never fires.
    bool changedWhenLeft = true;
    QObject::connect(&state, &SceneState::selectionChanged,
                     [&] { changedWhenLeft = project("p1") != before; });

    before = project("p1");
    // Completing the project moves the selection to Today, then marks p1 completed.
    header->finish(TaskStatusType::Status::Completed);
    EXPECT_FALSE(changedWhenLeft);
    EXPECT_EQ(state.selection(), SidebarItem::forList(ListKind::today));
    EXPECT_EQ(project("p1").status, TaskStatus::completed);

    // Finishing left the project, so it is shown again before trashing.
    state.show(SidebarItem::forProject("p1"));
    before = project("p1");
    header->trash();
    EXPECT_FALSE(changedWhenLeft);
    EXPECT_EQ(state.selection(), SidebarItem::forList(ListKind::today));
    // deletedAt is engaged once the project is in the trash.
    EXPECT_TRUE(project("p1").deletedAt);
}

TEST_F(ProjectHeaderTest, FinishingAsOpenOrAsNoStatusDoesNothing) {
    using Status = TaskStatusType::Status;
    // Open, and a value cast from 7, must both be ignored. The loop reuses one header, so the
    // second pass also checks that the first left nothing behind.
    for (Status status : {Status::Open, static_cast<Status>(7)}) {
        SCOPED_TRACE(int(status));
        header->finish(status);
        EXPECT_EQ(state.selection(), SidebarItem::forProject("p1")) << "stays on the project";
        EXPECT_EQ(project("p1").status, TaskStatus::open);
        EXPECT_EQ(account.writes(), 0u);
    }
}

// The header reads deadlines the store changes, without setRecordID again. With the fixture's
// today of 2025-03-04: 03-04 reads "due today" and is due, 03-01 reads "3 days overdue" and is
// due, 03-05 reads "1 day left" and is not.
TEST_F(ProjectHeaderTest, DeadlineIsUrgentFromItsDayOn) {
    struct Case {
        const char* deadline;
        const char* text;
        bool due;
    };
    // No deadline is set before the loop.
    EXPECT_FALSE(header->hasDeadline());
    for (const Case c :
         {Case{"2025-03-04", "due today", true}, Case{"2025-03-01", "3 days overdue", true},
          Case{"2025-03-05", "1 day left", false}}) {
        ProjectChanges changes;
        changes.deadline = Day(c.deadline);
        account.store->updateProject("p1", changes);
        EXPECT_TRUE(header->hasDeadline());
        EXPECT_EQ(header->deadlineText(), c.text);
        EXPECT_EQ(header->isDeadlineDue(), c.due) << c.deadline;
    }
    // The clock moves 24 * 3600 * 1000 = 86,400,000 ms and refreshToday recounts the store's
    // today. The 2025-03-05 deadline left by the last case then reads "due today".
    account.clock.advanceMs(24 * 3600 * 1000);
    account.store->refreshToday();
    EXPECT_EQ(header->deadlineText(), "due today");
    EXPECT_TRUE(header->isDeadlineDue());
}

// Area titles follow the project rules. The blank "  " is dropped when switching to a2, with no
// write. " Office\t" is trimmed and written once when the header is destroyed.
TEST(AreaHeader, RenamesOnLeavingUnlessBlank) {
    AccountFixture account;
    account.area("a1", "Home");
    account.area("a2", "Work");
    account.open();
    auto header = std::make_unique<AreaHeaderModel>();
    header->setStore(account.store.get());
    header->setRecordID("a1");
    EXPECT_EQ(header->title(), "Home");
    header->setTitle("  ");
    header->setRecordID("a2");
    EXPECT_EQ(account.writes(), 0u);
    EXPECT_EQ(header->title(), "Work");
    header->setTitle(" Office\t");
    header.reset();
    EXPECT_EQ(account.store->areas().at("a2").title, "Office");
    EXPECT_EQ(account.writes(), 1u);
}

// With no query and no area there are no rows. "  SHED " matches after trimming and ignoring case,
// on p1's title and p2's notes. Completed p3 is left out. An area id then lists that area's
// projects: p4 "Fence" appears though it does not match the query.
TEST(ProjectButtons, ListSearchMatchesOrAnAreasActiveProjects) {
    AccountFixture account;
    account.project("p1", "Garden shed").areaId = "a1";
    account.project("p2", "Taxes").notes = "shed receipts";
    account.project("p3", "Old shed").status = TaskStatus::completed;
    account.project("p4", "Fence").areaId = "a1";
    account.open();
    ProjectButtonsModel model;
    model.setStore(account.store.get());
    // Collects each row's project id through ProjectIDRole, in row order.
    auto ids = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < model.rowCount(); ++i)
            out.push_back(model.data(model.index(i), ProjectButtonsModel::ProjectIDRole)
                              .toString()
                              .toStdString());
        return out;
    };
    EXPECT_TRUE(ids().empty());
    model.setQuery("  SHED ");
    EXPECT_EQ(ids(), (std::vector<std::string>{"p1", "p2"}));
    model.setAreaId("a1");
    EXPECT_EQ(ids(), (std::vector<std::string>{"p1", "p4"}));
    ProjectChanges outOfArea;
    // Assigning an empty std::optional<std::string> is the change that takes p4 out of its area.
    // The list then drops p4 with no new query or area set.
    outOfArea.areaId = std::optional<std::string>();
    account.store->updateProject("p4", outOfArea);
    EXPECT_EQ(ids(), (std::vector<std::string>{"p1"}));
}

} // namespace
} // namespace quilm::test
