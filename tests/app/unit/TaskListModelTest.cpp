// The rows of the list pane: grouping for every kind of item, the placeholder and when it shows,
// which sections reorder, the logged items of a project, and that store changes reach the view
// as row moves, insertions, removals and changes that leave the model equal to a fresh build.
#include "viewmodels/TaskListModel.h"

#include "Model/Flower.h"
#include "viewmodels/DayLabels.h"

#include "AccountFixture.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace quilm::test {
namespace {

using Rows = std::vector<std::string>;

// One line per row: "task t1", "header Tomorrow", "empty Inbox is clear. (flower)".
Rows rows(const TaskListModel& model) {
    // Turns each row into one string by its RowType, so whole panes compare as vectors; task rows
    // show only their id, so titles have to be checked separately.
    Rows out;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex at = model.index(row);
        const auto type = TaskListModel::RowType(at.data(TaskListModel::RowTypeRole).toInt());
        const std::string title = at.data(TaskListModel::TitleRole).toString().toStdString();
        const std::string id = at.data(TaskListModel::RecordIDRole).toString().toStdString();
        switch (type) {
        case TaskListModel::TaskRow:
            out.push_back("task " + id);
            break;
        // Project headings and date headers are both GroupHeaderRow; IsHeadingRole tells them
        // apart as "heading" and "header".
        case TaskListModel::GroupHeaderRow:
            out.push_back(
                (at.data(TaskListModel::IsHeadingRole).toBool() ? "heading " : "header ") + title);
            break;
        case TaskListModel::TrashedProjectRow:
            out.push_back("project " + title);
            break;
        // A placeholder that carries a seed (HasSeedRole) is marked " (flower)"; the list
        // placeholders have one, and the tag and search placeholders don't.
        case TaskListModel::PlaceholderRow:
            out.push_back("empty " + title +
                          (at.data(TaskListModel::HasSeedRole).toBool() ? " (flower)" : ""));
            break;
        case TaskListModel::LoggedToggleRow:
            out.push_back("toggle " + title);
            break;
        }
    }
    return out;
}

// An account with a bit of everything; today is 2025-03-04.
struct Account : AccountFixture {
    // p2 is trashed and so appears only in the Trash pane, as "project Old"; h3 is a trashed
    // heading of p1.
    Account() {
        project("p1", "Garden");
        project("p2", "Old").deletedAt = "2025-03-01T00:00:00.000Z";
        area("a1", "Home");
        addHeading("h1", "p1", "Beds", 1);
        addHeading("h2", "p1", "Empty", 2);
        addHeading("h3", "p1", "Gone", 3).deletedAt = "2025-03-01T00:00:00.000Z";
        auto& loose = task("loose");
        loose.projectId = "p1";
        loose.when = Bucket::anytime;
        auto& bed = task("bed");
        bed.projectId = "p1";
        bed.headingId = "h1";
        bed.when = Bucket::anytime;
        // stray names a heading that doesn't exist and gonehead names the trashed h3; the project
        // pane of GroupsEveryKindOfItem lists neither of them.
        for (const char* id : {"stray", "gonehead"}) {
            auto& t = task(id);
            t.projectId = "p1";
            t.headingId = std::string(id) == "stray" ? "nowhere" : "h3";
            t.when = Bucket::anytime;
        }
        // This completed task of p1 makes the project pane end with "Show 1 logged item" and is
        // the Logbook's only row.
        auto& done = task("done");
        done.projectId = "p1";
        done.status = TaskStatus::completed;
        done.completedAt = "2025-03-03T00:00:00.000Z";
        // Tagged "Work" yet expected under forTag("work"), so the tag pane matches this tag
        // without regard to case.
        auto& homeTask = task("hometask");
        homeTask.areaId = "a1";
        homeTask.when = Bucket::anytime;
        homeTask.tags = {"Work"};
        // tomorrow (2025-03-05) gets the header "Tomorrow"; later and later2 share 2025-03-07 and
        // so sit together under one header, "Fri, Mar 7".
        for (auto [id, day] : {std::pair{"later", "2025-03-07"},
                               {"tomorrow", "2025-03-05"},
                               {"later2", "2025-03-07"}}) {
            auto& t = task(id);
            t.when = Bucket::anytime;
            t.scheduledFor = Day(day);
        }
        // With no bucket set it is the Inbox's only row, and its title is what the search "milk"
        // finds.
        task("inboxed", "Buy milk");
        auto& binned = task("binned");
        binned.deletedAt = "2025-03-02T00:00:00.000Z";
    }
    // Appends to the seed's headings and returns a reference into that vector, which the next
    // emplace_back may invalidate; h3 uses it at once to mark itself trashed.
    Heading& addHeading(std::string id, std::string project, std::string title, double position) {
        Heading& heading = seed.headings.emplace_back();
        heading.id = std::move(id);
        heading.projectId = std::move(project);
        heading.title = std::move(title);
        heading.position = position;
        return heading;
    }
};

// One pane: a SceneState and a model showing one sidebar item; tests set the search text on the
// state afterward.
struct Pane {
    explicit Pane(QuilmStore& store, SidebarItem item) {
        model.setState(&state);
        model.setStore(&store);
        model.setItem(item);
    }
    SceneState state;
    TaskListModel model;
};

// Each case opens a fresh Account, so no case sees another's changes.
TEST(TaskListModel, GroupsEveryKindOfItem) {
    struct Case {
        SidebarItem item;
        std::string search;
        Rows expected;
    };
    const std::vector<Case> cases = {
        {SidebarItem::forProject("p1"),
         {},
         {"task loose", "heading Beds", "task bed", "heading Empty", "toggle Show 1 logged item"}},
        {SidebarItem::forArea("a1"), {}, {"task hometask"}},
        {SidebarItem::forTag("work"), {}, {"task hometask"}},
        {SidebarItem::forSearch(), "milk", {"task inboxed"}},
        {SidebarItem::forList(ListKind::upcoming),
         {},
         {"header Tomorrow", "task tomorrow", "header Fri, Mar 7", "task later", "task later2"}},
        {SidebarItem::forList(ListKind::inbox), {}, {"task inboxed"}},
        {SidebarItem::forList(ListKind::logbook), {}, {"task done"}},
        {SidebarItem::forList(ListKind::trash), {}, {"project Old", "task binned"}},
    };
    // A fixed locale keeps date headers such as "Fri, Mar 7" the same on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Case& c : cases) {
        Account account;
        QuilmStore& store = account.open();
        Pane pane(store, c.item);
        pane.state.setSearchText(c.search);
        EXPECT_EQ(rows(pane.model), c.expected) << c.item.toKey().toStdString();
    }
}

TEST(TaskListModel, PlaceholderOnlyWhenNothingIsListed) {
    struct Case {
        SidebarItem item;
        std::string search;
        Rows expected;
    };
    const std::vector<Case> cases = {
        {SidebarItem::forList(ListKind::inbox), {}, {"empty Inbox is clear. (flower)"}},
        {SidebarItem::forList(ListKind::today), {}, {"empty Nothing left for today. (flower)"}},
        {SidebarItem::forList(ListKind::upcoming), {}, {"empty Nothing scheduled yet. (flower)"}},
        {SidebarItem::forList(ListKind::anytime), {}, {"empty Nothing waiting. (flower)"}},
        {SidebarItem::forList(ListKind::someday), {}, {"empty No someday ideas yet. (flower)"}},
        {SidebarItem::forList(ListKind::logbook),
         {},
         {"empty Finished tasks bloom here. (flower)"}},
        {SidebarItem::forList(ListKind::trash), {}, {"empty Trash is empty. (flower)"}},
        {SidebarItem::forTag("none"), {}, {"empty Nothing open with this tag."}},
        {SidebarItem::forSearch(), "zzz", {"empty Nothing matches."}},
        // The header lists the project that matches, so the pane says nothing.
        {SidebarItem::forSearch(), "shed", {}},
        {SidebarItem::forProject("p1"), {}, {}},
        {SidebarItem::forArea("a1"), {}, {}},
    };
    // The account holds only an empty project "Shed" and an empty area; list panes give their
    // message with a flower, tag and search panes give words only, and project and area panes show
    // no row at all.
    for (const Case& c : cases) {
        AccountFixture account;
        account.project("p1", "Shed");
        account.area("a1");
        QuilmStore& store = account.open();
        Pane pane(store, c.item);
        pane.state.setSearchText(c.search);
        EXPECT_EQ(rows(pane.model), c.expected) << c.item.toKey().toStdString() << " " << c.search;
    }
}

// An untitled trashed project is listed as "New Project" and keeps the placeholder away; restoring
// it empties the Trash, which then shows its placeholder.
TEST(TaskListModel, TrashWithOnlyAProjectIsNotEmpty) {
    AccountFixture account;
    Project& untitled = account.project("p1");
    untitled.title.clear();
    untitled.deletedAt = "2025-03-01T00:00:00.000Z";
    QuilmStore& store = account.open();
    Pane pane(store, SidebarItem::forList(ListKind::trash));
    EXPECT_EQ(rows(pane.model), Rows{"project New Project"});

    pane.model.restoreProject("p1");
    EXPECT_EQ(rows(pane.model), Rows{"empty Trash is empty. (flower)"});
}

// The seed is Flower::seed of the list's own key, and the KeyRole differs between the Today and
// Inbox placeholders, so a view can tell the two rows apart.
TEST(TaskListModel, PlaceholderSeedIsTheListsOwnAndIdentifiesTheRow) {
    AccountFixture account;
    QuilmStore& store = account.open();
    Pane pane(store, SidebarItem::forList(ListKind::today));
    const QModelIndex at = pane.model.index(0);
    EXPECT_EQ(at.data(TaskListModel::SeedRole).toLongLong(), Flower::seed("today"));
    const QString key = at.data(TaskListModel::KeyRole).toString();
    pane.model.setItem(SidebarItem::forList(ListKind::inbox));
    EXPECT_NE(pane.model.index(0).data(TaskListModel::KeyRole).toString(), key);
}

TEST(TaskListModel, OnlyTheListsThatPermitItReorderWithinASection) {
    struct Case {
        SidebarItem item;
        bool reorders;
    };
    const std::vector<Case> cases = {
        {SidebarItem::forList(ListKind::inbox), true},
        {SidebarItem::forList(ListKind::today), true},
        {SidebarItem::forList(ListKind::anytime), true},
        {SidebarItem::forList(ListKind::someday), true},
        {SidebarItem::forProject("p1"), true},
        {SidebarItem::forArea("a1"), true},
        {SidebarItem::forTag("t"), true},
        {SidebarItem::forList(ListKind::upcoming), false},
        {SidebarItem::forList(ListKind::logbook), false},
        {SidebarItem::forList(ListKind::trash), false},
        {SidebarItem::forSearch(), false},
    };
    for (const Case& c : cases) {
        AccountFixture account;
        // Each case shapes the three "find" tasks so the pane under test lists them together at
        // its end; the search text "find" is what the search pane needs to find them.
        for (const char* id : {"x1", "x2", "x3"}) {
            auto& t = account.task(id, std::string("find ") + id);
            t.projectId = "p1";
            t.areaId = "a1";
            t.tags = {"t"};
            t.when = Bucket::anytime;
            if (c.item == SidebarItem::forList(ListKind::today))
                t.scheduledFor = Day("2025-03-04");
            if (c.item == SidebarItem::forList(ListKind::logbook)) {
                t.status = TaskStatus::completed;
                // The id's digit sets the day, x1 to 2025-03-01 and so on, so the three finish or
                // are trashed at different times.
                t.completedAt = std::string("2025-03-0") + id[1] + "T00:00:00.000Z";
            }
            if (c.item == SidebarItem::forList(ListKind::upcoming))
                t.scheduledFor = Day("2025-03-09");
            if (c.item == SidebarItem::forList(ListKind::trash))
                t.deletedAt = std::string("2025-03-0") + id[1] + "T00:00:00.000Z";
            if (c.item == SidebarItem::forList(ListKind::inbox)) {
                t.when = Bucket::inbox;
                t.projectId.reset();
                t.areaId.reset();
            }
            if (c.item == SidebarItem::forList(ListKind::someday))
                t.when = Bucket::someday;
        }
        QuilmStore& store = account.open();
        Pane pane(store, c.item);
        pane.state.setSearchText("find");
        // The three tasks are the last three rows; moving the first to first + 3 puts it past the
        // last, at the end of its section.
        const int first = pane.model.rowCount() - 3;
        ASSERT_GE(first, 0) << c.item.toKey().toStdString();
        EXPECT_EQ(pane.model.index(first).data(TaskListModel::ReorderableRole).toBool(), c.reorders)
            << c.item.toKey().toStdString();
        EXPECT_EQ(pane.model.moveRow(first, first + 3), c.reorders) << c.item.toKey().toStdString();
        // A permitted move writes exactly one task; a refused one writes nothing.
        EXPECT_EQ(account.writes(), c.reorders ? 1u : 0u) << c.item.toKey().toStdString();
    }
}

// With loose2 added the rows begin loose, loose2, heading Beds, bed, so row 4 lies past the
// heading.
TEST(TaskListModel, MovingARowPassesTheDisplayedSectionAndStaysInIt) {
    Account account;
    auto& second = account.task("loose2");
    second.projectId = "p1";
    second.when = Bucket::anytime;
    QuilmStore& store = account.open();
    Pane pane(store, SidebarItem::forProject("p1"));
    ASSERT_EQ(rows(pane.model)[0], "task loose");
    ASSERT_EQ(rows(pane.model)[1], "task loose2");

    EXPECT_FALSE(pane.model.moveRow(0, 4)) << "below a heading is another section";
    // The destination is the row before which the task lands, so 1, just after row 0, is its own
    // place, while 2 puts it after loose2.
    EXPECT_FALSE(pane.model.moveRow(0, 1)) << "onto its own place";
    EXPECT_EQ(account.writes(), 0u);

    EXPECT_TRUE(pane.model.moveRow(0, 2));
    EXPECT_EQ(rows(pane.model)[0], "task loose2");
    EXPECT_EQ(rows(pane.model)[1], "task loose");
    // The write goes to the moved task, not to its neighbour.
    EXPECT_EQ(store.outbox().back().path, "/v1/tasks/loose");
}

// A canceled task counts as logged too, making two with done.
TEST(TaskListModel, LoggedItemsShowOnRequestAndHideForANewItem) {
    Account account;
    auto& canceled = account.task("cancel");
    canceled.projectId = "p1";
    canceled.status = TaskStatus::canceled;
    canceled.completedAt = "2025-03-04T00:00:00.000Z";
    QuilmStore& store = account.open();
    Pane pane(store, SidebarItem::forProject("p1"));
    EXPECT_EQ(rows(pane.model).back(), "toggle Show 2 logged items");

    pane.model.setShowsFinished(true);
    const Rows shown = rows(pane.model);
    // Shown, the toggle turns to "Hide" and the finished tasks follow it, cancel (finished
    // 2025-03-04) before done (2025-03-03); the logged rows can't be reordered.
    EXPECT_EQ(Rows(shown.end() - 3, shown.end()),
              (Rows{"toggle Hide logged items", "task cancel", "task done"}));
    EXPECT_FALSE(
        pane.model.index(pane.model.rowCount() - 1).data(TaskListModel::ReorderableRole).toBool());

    // Going to another item and back hides the logged items again.
    pane.model.setItem(SidebarItem::forArea("a1"));
    pane.model.setItem(SidebarItem::forProject("p1"));
    EXPECT_FALSE(pane.model.showsFinished());
    EXPECT_EQ(rows(pane.model).back(), "toggle Show 2 logged items");
}

// Unknown ids fall back to "Project" and "Area"; a tag pane takes the tag as given.
TEST(TaskListModel, TitleNamesTheItem) {
    struct Case {
        SidebarItem item;
        QString title;
    };
    const std::vector<Case> cases = {
        {SidebarItem::forList(ListKind::someday), "Someday"},
        {SidebarItem::forProject("p1"), "Garden"},
        {SidebarItem::forProject("gone"), "Project"},
        {SidebarItem::forArea("a1"), "Home"},
        {SidebarItem::forArea("gone"), "Area"},
        {SidebarItem::forTag("Work"), "Work"},
        {SidebarItem::forSearch(), "Search"},
    };
    Account account;
    QuilmStore& store = account.open();
    for (const Case& c : cases)
        EXPECT_EQ(paneTitle(store, c.item), c.title);
}

// Every store change must leave the model's rows equal to a fresh build, reached by row
// operations (not resets) for the small changes a user makes.
TEST(TaskListModel, StoreChangesArriveAsRowOperations) {
    Account account;
    QuilmStore& store = account.open();
    Pane pane(store, SidebarItem::forProject("p1"));
    // Fatal makes the tester abort on the first breach of the item model contract during any of
    // the changes below; the spies count each kind of signal.
    QAbstractItemModelTester tester(&pane.model,
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&pane.model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&pane.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removes(&pane.model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moves(&pane.model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changes(&pane.model, &QAbstractItemModel::dataChanged);

    TaskDraft draft("new");
    draft.projectId = "p1";
    // A new task without a heading enters p1's loose section as one insertion.
    const std::string added = store.addTask(draft).id;
    EXPECT_EQ(inserts.size(), 1);

    TaskChanges rename;
    rename.title = "renamed";
    store.updateTask("loose", rename);
    // loose was the first row; the rename keeps it there and reports changed data.
    EXPECT_GE(changes.size(), 1);
    EXPECT_EQ(pane.model.index(0).data(TaskListModel::TitleRole).toString(), "renamed");

    // Placing the new task against loose comes through as a single row move.
    store.moveTask(added, std::nullopt, "loose");
    EXPECT_EQ(moves.size(), 1);

    // Moving loose under h2 and completing bed take both out of their sections by removals, with
    // no reset.
    TaskChanges underHeading;
    underHeading.headingId = std::optional<std::string>("h2");
    store.updateTask("loose", underHeading);
    store.setStatus(TaskStatus::completed, "bed");
    EXPECT_GE(removes.size(), 1);
    EXPECT_EQ(resets.size(), 0);

    // A fresh pane over the same store is the reference the updated model must equal.
    Pane fresh(store, SidebarItem::forProject("p1"));
    EXPECT_EQ(rows(pane.model), rows(fresh.model));
}

// 40 tasks, every third (i % 3 == 0) in the Inbox and the rest in Anytime; the fixed seed 7 makes
// a failing step reproducible.
TEST(TaskListModel, RandomEditsKeepTheRowsEqualToAFreshBuild) {
    AccountFixture account;
    for (int i = 0; i < 40; ++i)
        account.task("r" + std::to_string(i)).when = i % 3 ? Bucket::anytime : Bucket::inbox;
    QuilmStore& store = account.open();
    Pane pane(store, SidebarItem::forList(ListKind::anytime));
    QAbstractItemModelTester tester(&pane.model,
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    QRandomGenerator random(7);
    for (int step = 0; step < 300; ++step) {
        const std::string id = "r" + std::to_string(random.bounded(40));
        switch (random.bounded(5)) {
        case 0:
            store.setStatus(random.bounded(2) ? TaskStatus::completed : TaskStatus::open, id);
            break;
        case 1: {
            TaskChanges change;
            // A position anywhere in [0, 100) moves the task within the list.
            change.position = random.bounded(100.0);
            store.updateTask(id, change);
            break;
        }
        case 2: {
            TaskChanges change;
            change.when = random.bounded(2) ? WhenInput::anytime() : WhenInput::inbox();
            store.updateTask(id, change);
            break;
        }
        case 3: {
            TaskChanges change;
            change.title = "title " + std::to_string(step);
            store.updateTask(id, change);
            break;
        }
        case 4:
            random.bounded(2) ? store.trashTask(id) : store.restoreTask(id);
            break;
        }
        // Checked after every step against a fresh pane; titles are compared too, since rows()
        // shows task rows by id alone and a rename would otherwise pass unseen.
        Pane fresh(store, SidebarItem::forList(ListKind::anytime));
        ASSERT_EQ(rows(pane.model), rows(fresh.model)) << "step " << step;
        for (int row = 0; row < pane.model.rowCount(); ++row)
            ASSERT_EQ(pane.model.index(row).data(TaskListModel::TitleRole),
                      fresh.model.index(row).data(TaskListModel::TitleRole));
    }
}

// The pane's rows as the store's own queries give them: what the model must show, however it
// got there.
Rows expectedRows(const QuilmStore& store, const SidebarItem& item, const std::string& search,
                  bool showsFinished) {
    // empty turns false only for tasks and trashed projects; heading lines don't count, so whether
    // a placeholder follows is left to emptyMessage.
    Rows out;
    bool empty = true;
    auto addTasks = [&](const std::vector<QuilmTask>& tasks) {
        for (const QuilmTask& task : tasks) {
            out.push_back("task " + task.id);
            empty = false;
        }
    };
    switch (item.kind()) {
    case SidebarItem::Kind::project: {
        const auto open = store.openTasksInProject(item.value());
        const auto headings = store.headingsInProject(item.value());
        // Tasks without a heading come first, then each heading with its tasks; a task whose
        // heading isn't among headingsInProject is left out, as stray and gonehead are.
        for (const QuilmTask& task : open)
            if (!task.headingId)
                addTasks({task});
        for (const Heading& heading : headings) {
            out.push_back("heading " + heading.title);
            for (const QuilmTask& task : open)
                if (task.headingId == heading.id)
                    addTasks({task});
        }
        break;
    }
    case SidebarItem::Kind::area:
        addTasks(store.openTasksInArea(item.value()));
        break;
    case SidebarItem::Kind::tag:
        addTasks(store.openTasksTagged(item.value()));
        break;
    case SidebarItem::Kind::search:
        addTasks(store.searchTasks(search));
        break;
    case SidebarItem::Kind::list:
        // The Trash lists its trashed projects before its trashed tasks, and an untitled project
        // is named "New Project".
        if (item.list() == ListKind::trash)
            for (const Project& project : store.trashedProjects()) {
                out.push_back("project " + (project.title.empty() ? "New Project" : project.title));
                empty = false;
            }
        if (item.list() != ListKind::upcoming) {
            addTasks(store.tasks(item.list()));
            break;
        }
        // A header starts wherever the scheduled day differs from the task before, so 03-05,
        // 03-07, 03-07 gives Tomorrow, task, Fri, Mar 7, task, task; this relies on the Upcoming
        // query keeping equal days together.
        std::optional<Day> day;
        for (const QuilmTask& task : store.tasks(ListKind::upcoming)) {
            if (task.scheduledFor != day) {
                day = task.scheduledFor;
                out.push_back("header " + relativeDayLabel(*day, store.today()).toStdString());
            }
            addTasks({task});
        }
        break;
    }
    // The placeholder only comes when nothing was listed and emptyMessage has words for the item;
    // emptySeed decides the flower.
    if (empty)
        if (auto message = emptyMessage(store, item, search))
            out.push_back("empty " + message->toStdString() + (emptySeed(item) ? " (flower)" : ""));
    if (item.kind() == SidebarItem::Kind::project) {
        const auto finished = store.finishedTasksInProject(item.value());
        if (!finished.empty()) {
            // One finished task reads "Show 1 logged item" and three read "Show 3 logged items";
            // once shown it reads "Hide logged items" and the finished tasks follow in the query's
            // order.
            out.push_back(std::string("toggle ") +
                          (showsFinished ? "Hide logged items"
                           : finished.size() == 1
                               ? "Show 1 logged item"
                               : "Show " + std::to_string(finished.size()) + " logged items"));
            if (showsFinished)
                for (const QuilmTask& task : finished)
                    out.push_back("task " + task.id);
        }
    }
    return out;
}

// Tasks changed a few at a time move, enter and leave the rows of every kind of pane, which must
// stay those of the store's queries: sections, headers, the placeholder and logged items too.
TEST(TaskListModel, ChangedTasksKeepEveryPaneEqualToTheStoresQueries) {
    // 30 tasks: every third (i % 3 == 0) in the Inbox; positions i % 7, so several tie; every
    // fourth in p1, under h1 unless i % 8 == 0 (r8 has no heading, r4 is under h1); every fifth
    // tagged Work.
    Account account;
    for (int i = 0; i < 30; ++i) {
        auto& t = account.task("r" + std::to_string(i), "find " + std::to_string(i));
        t.when = i % 3 ? Bucket::anytime : Bucket::inbox;
        t.position = i % 7;
        if (i % 4 == 0) {
            t.projectId = "p1";
            t.headingId = i % 8 ? std::optional<std::string>("h1") : std::nullopt;
        }
        if (i % 5 == 0)
            t.tags = {"Work"};
    }
    QuilmStore& store = account.open();
    struct Shown {
        SidebarItem item;
        std::string search;
        bool showsFinished;
    };
    const std::vector<Shown> shown = {
        {SidebarItem::forList(ListKind::anytime), {}, false},
        {SidebarItem::forList(ListKind::inbox), {}, false},
        {SidebarItem::forList(ListKind::today), {}, false},
        {SidebarItem::forList(ListKind::upcoming), {}, false},
        {SidebarItem::forList(ListKind::logbook), {}, false},
        {SidebarItem::forList(ListKind::trash), {}, false},
        {SidebarItem::forProject("p1"), {}, false},
        {SidebarItem::forProject("p1"), {}, true},
        {SidebarItem::forArea("a1"), {}, false},
        {SidebarItem::forTag("work"), {}, false},
        {SidebarItem::forSearch(), "find 1", false},
    };
    // Held by unique_ptr so each model keeps one address while its tester watches it, however the
    // vectors grow.
    std::vector<std::unique_ptr<Pane>> panes;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    for (const Shown& s : shown) {
        auto& pane = *panes.emplace_back(std::make_unique<Pane>(store, s.item));
        pane.state.setSearchText(s.search);
        pane.model.setShowsFinished(s.showsFinished);
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            &pane.model, QAbstractItemModelTester::FailureReportingMode::Fatal));
    }
    // Resets are only counted on the Anytime pane; the other panes are checked through their rows.
    QSignalSpy resets(&panes.front()->model, &QAbstractItemModel::modelReset);
    QRandomGenerator random(11);
    // The day before, the day of, the day after and five days after the fixture's today of
    // 2025-03-04.
    const char* days[] = {"2025-03-03", "2025-03-04", "2025-03-05", "2025-03-09"};
    for (int step = 0; step < 400; ++step) {
        const std::string id = "r" + std::to_string(random.bounded(30));
        TaskChanges change;
        switch (random.bounded(9)) {
        case 0:
            // Two times in three (a nonzero draw from 3) the task completes; otherwise it is
            // canceled or reopened with even odds.
            store.setStatus(random.bounded(3)   ? TaskStatus::completed
                            : random.bounded(2) ? TaskStatus::canceled
                                                : TaskStatus::open,
                            id);
            break;
        case 1:
            change.position = double(random.bounded(8));
            store.updateTask(id, change);
            break;
        case 2:
            change.when = random.bounded(2) ? WhenInput::anytime() : WhenInput::inbox();
            store.updateTask(id, change);
            break;
        case 3:
            change.when = WhenInput::on(Day(days[random.bounded(4)]));
            store.updateTask(id, change);
            break;
        case 4:
            change.projectId = random.bounded(2) ? std::optional<std::string>("p1") : std::nullopt;
            store.updateTask(id, change);
            break;
        case 5:
            change.headingId = random.bounded(3)
                                   ? std::optional<std::string>(random.bounded(2) ? "h1" : "h2")
                                   : std::nullopt;
            store.updateTask(id, change);
            break;
        case 6:
            // Titles stay "find n" so the search "find 1" gains and loses tasks; "work" differs in
            // case from the seeded "Work".
            change.title = "find " + std::to_string(random.bounded(20));
            change.tags =
                random.bounded(2) ? std::vector<std::string>{"work"} : std::vector<std::string>{};
            store.updateTask(id, change);
            break;
        case 7:
            random.bounded(2) ? store.trashTask(id) : store.restoreTask(id);
            break;
        case 8: {
            TaskDraft draft("find new " + std::to_string(step));
            draft.projectId = random.bounded(2) ? std::optional<std::string>("p1") : std::nullopt;
            store.addTask(draft);
            break;
        }
        }
        // Every pane is checked after every step, so a change that should move a row in one pane
        // and remove it from another is caught in both.
        for (std::size_t i = 0; i < shown.size(); ++i)
            ASSERT_EQ(rows(panes[i]->model),
                      expectedRows(store, shown[i].item, shown[i].search, shown[i].showsFinished))
                << "step " << step << " in " << shown[i].item.toKey().toStdString();
    }
    EXPECT_EQ(resets.size(), 0) << "small changes arrive as row operations";
}

// The row of a task that keeps its place tells the view that its values changed.
TEST(TaskListModel, AnEditedRowThatStaysReportsItsNewValues) {
    Account account;
    QuilmStore& store = account.open();
    Pane pane(store, SidebarItem::forList(ListKind::upcoming));
    // The spy is set up after the pane is built, so only the rename's signals are counted;
    // argument 0 of dataChanged is the top-left index of the changed span.
    const int row = pane.model.rowOfTask("tomorrow");
    QSignalSpy changes(&pane.model, &QAbstractItemModel::dataChanged);
    TaskChanges rename;
    rename.title = "Renamed";
    store.updateTask("tomorrow", rename);
    EXPECT_EQ(pane.model.rowOfTask("tomorrow"), row);
    EXPECT_EQ(pane.model.index(row).data(TaskListModel::TitleRole).toString(), "Renamed");
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex().row(), row);
}

// Tasks that tie on their position fall to the older first, then to the id.
TEST(TaskListModel, TasksTyingOnPositionListTheOlderFirstThenById) {
    AccountFixture account;
    account.area("a1", "Home");
    struct Seeded {
        const char* id;
        double position;
        const char* createdAt;
    };
    // Expected order: d (position 0); then the ties at 1, c (created 2025-03-01) before a and b,
    // which were created together and so go by id; e (position 2) last though oldest.
    for (const Seeded& seeded :
         {Seeded{"b", 1, "2025-03-02T00:00:00.000Z"}, Seeded{"a", 1, "2025-03-02T00:00:00.000Z"},
          Seeded{"c", 1, "2025-03-01T00:00:00.000Z"}, Seeded{"d", 0, "2025-03-03T00:00:00.000Z"},
          Seeded{"e", 2, "2025-02-01T00:00:00.000Z"}}) {
        QuilmTask& task = account.task(seeded.id);
        task.when = Bucket::anytime;
        task.areaId = "a1";
        task.position = seeded.position;
        task.createdAt = task.updatedAt = seeded.createdAt;
    }
    QuilmStore& store = account.open();
    // Anytime and the area pane both list these five, so both must follow the same tie rule.
    const Rows expected = {"task d", "task c", "task a", "task b", "task e"};
    for (const SidebarItem& item :
         {SidebarItem::forList(ListKind::anytime), SidebarItem::forArea("a1")}) {
        Pane pane(store, item);
        EXPECT_EQ(rows(pane.model), expected) << item.toKey().toStdString();
    }
}

// Another item's rows take the place of all the old ones by one removal and one insertion, not a
// reset, so that a view can hand the old rows' delegates to the new ones; the rows are the new
// item's, as a fresh pane lists them.
TEST(TaskListModel, AnotherItemReplacesAllRowsByOneRemovalAndOneInsertion) {
    Account account;
    QuilmStore& store = account.open();
    Pane pane(store, SidebarItem::forList(ListKind::inbox));
    QAbstractItemModelTester tester(&pane.model,
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    const std::vector<SidebarItem> items = {
        SidebarItem::forProject("p1"),
        SidebarItem::forList(ListKind::upcoming),
        SidebarItem::forList(ListKind::today),
        SidebarItem::forList(ListKind::trash),
        SidebarItem::forArea("a1"),
        SidebarItem::forList(ListKind::inbox),
    };
    // Fresh spies per item; rowsRemoved and rowsInserted carry (parent, first, last), so arguments
    // 1 and 2 must span every old row and every new row, and every item here has at least one row,
    // so neither span is empty.
    for (const SidebarItem& item : items) {
        QSignalSpy resets(&pane.model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&pane.model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removes(&pane.model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy replaced(&pane.model, &TaskListModel::rowsReplaced);
        const int before = pane.model.rowCount();
        pane.model.setItem(item);
        const std::string name = item.toKey().toStdString();
        EXPECT_EQ(resets.size(), 0) << name;
        ASSERT_EQ(removes.size(), 1) << name;
        EXPECT_EQ(removes[0][1].toInt(), 0) << name;
        EXPECT_EQ(removes[0][2].toInt(), before - 1) << name;
        ASSERT_EQ(inserts.size(), 1) << name;
        EXPECT_EQ(inserts[0][1].toInt(), 0) << name;
        EXPECT_EQ(inserts[0][2].toInt(), pane.model.rowCount() - 1) << name;
        EXPECT_EQ(replaced.size(), 1) << name;
        Pane fresh(store, item);
        EXPECT_EQ(rows(pane.model), rows(fresh.model)) << name;
    }
}

// Typing into a search narrows, widens, changes case and spacing, and meets edits between
// keystrokes: after each, the rows are the store's search, and narrowing only removes rows.
TEST(TaskListModel, EverySearchTextListsTheStoresSearch) {
    // 30 tasks "Sink i" with positions 30 - i, so higher numbers list first; every fourth has the
    // notes "the sink leaks", every sixth is tagged Plumbing, and every ninth (s0, s9, s18, s27)
    // is completed.
    AccountFixture account;
    for (int i = 0; i < 30; ++i) {
        auto& t = account.task("s" + std::to_string(i), "Sink " + std::to_string(i));
        t.when = Bucket::anytime;
        t.position = double(30 - i);
        if (i % 4 == 0)
            t.notes = "the sink leaks";
        if (i % 6 == 0)
            t.tags = {"Plumbing"};
        if (i % 9 == 0)
            t.status = TaskStatus::completed;
    }
    QuilmStore& store = account.open();
    Pane pane(store, SidebarItem::forSearch());
    QAbstractItemModelTester tester(&pane.model,
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    struct Step {
        std::string text;
        std::function<void(QuilmStore&)> before;
        bool narrows = false;
    };
    // Returns a store action that captures the id and title by value, run just before its step's
    // text is typed.
    auto rename = [](std::string id, std::string title) {
        return [id, title](QuilmStore& s) {
            TaskChanges change;
            change.title = title;
            s.updateTask(id, change);
        };
    };
    // narrows marks steps whose results can only be those of the step before or fewer: a longer
    // text, the same text in upper case or with spaces around it, or a store change that takes a
    // task out.
    const std::vector<Step> steps = {
        {"s", {}},
        {"si", {}, true},
        {"sink 1", {}, true},
        {"sink 12", {}, true},
        {"sink 1", {}},
        // Erased back after a task left, or joined, what the shorter text found.
        {"sink 12", {}, true},
        {"sink 1", rename("s10", "tap")},
        {"sink 12", {}, true},
        {"sink 1", rename("s3", "sink 19 new")},
        {"SINK 1", {}, true},
        {"  sink 1 ", {}, true},
        {"sink 2", {}},
        // A task renamed into the results between keystrokes, then one renamed out.
        {"sink 2", rename("s5", "sink 25 new")},
        {"sink 25", rename("s20", "drain")},
        {"plumb", {}},
        {"plumbing", [](QuilmStore& s) { s.trashTask("s6"); }, true},
        {"leaks", {}},
        {"leaks!", {}, true},
        {"", {}},
        {"sink", {}},
    };
    for (const Step& step : steps) {
        if (step.before)
            step.before(store);
        // New spies each step, so the counts cover only this keystroke.
        QSignalSpy resets(&pane.model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&pane.model, &QAbstractItemModel::rowsInserted);
        pane.state.setSearchText(step.text);
        ASSERT_EQ(rows(pane.model), expectedRows(store, SidebarItem::forSearch(), step.text, false))
            << "after typing \"" << step.text << "\"";
        // Only checked while the pane still lists tasks; a search narrowed to nothing shows the
        // placeholder row instead, which this check leaves out.
        if (step.narrows && !rows(pane.model).empty() &&
            rows(pane.model).front().starts_with("task")) {
            EXPECT_EQ(resets.size(), 0) << step.text;
            EXPECT_EQ(inserts.size(), 0) << step.text;
        }
    }
}

} // namespace
} // namespace quilm::test
