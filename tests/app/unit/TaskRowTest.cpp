// What a task row shows and offers: the badges and their conditions, the checkbox symbol, the
// swipe buttons, the task menu's entries, and the store changes those actions make.
#include "viewmodels/TaskRowLogic.h"

#include "AccountFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace quilm::test {
namespace {

using Badges = std::vector<std::string>;

// "text [symbol]", with a "!" for an urgent badge.
Badges badges(const std::vector<TaskDetail>& details) {
    Badges out;
    for (const auto& detail : details)
        out.push_back(detail.text.toStdString() + " [" + detail.symbol.toStdString() + "]" +
                      (detail.isUrgent ? "!" : ""));
    return out;
}

// Each case edits one seeded task before the store opens, then reads its badges as seen from the
// given sidebar item. The expectations treat 2025-03-04 as today: 2025-03-05 reads "Tomorrow" and
// 2025-03-01 reads "3 days overdue".
TEST(TaskRow, BadgesFollowTheirConditionsInOrder) {
    struct Case {
        const char* name;
        std::function<void(QuilmTask&)> setUp;
        SidebarItem item;
        Badges expected;
    };
    // The inbox is the neutral view here: showing a task in it hides none of that task's badges.
    const SidebarItem inbox = SidebarItem::forList(ListKind::inbox);
    const std::vector<Case> cases = {
        {"title alone", [](QuilmTask&) {}, inbox, {}},
        {"scheduled, in anytime",
         [](QuilmTask& t) { t.scheduledFor = Day("2025-03-05"); },
         SidebarItem::forList(ListKind::anytime),
         {"Tomorrow [calendar]"}},
        {"scheduled, never in today",
         [](QuilmTask& t) { t.scheduledFor = Day("2025-03-04"); },
         SidebarItem::forList(ListKind::today),
         {}},
        {"scheduled, never in upcoming",
         [](QuilmTask& t) { t.scheduledFor = Day("2025-03-05"); },
         SidebarItem::forList(ListKind::upcoming),
         {}},
        {"scheduled but finished",
         [](QuilmTask& t) {
             // A finished task loses its schedule badge even in search, where nothing else would
             // hide it.
             t.scheduledFor = Day("2025-03-03");
             t.status = TaskStatus::completed;
         },
         SidebarItem::forSearch(),
         {}},
        {"project", [](QuilmTask& t) { t.projectId = "p1"; }, inbox, {"Garden [circle.dashed]"}},
        {"own project shows the area",
         [](QuilmTask& t) {
             // Viewing p1 itself drops the project badge, and the area badge then takes its place.
             t.projectId = "p1";
             t.areaId = "a1";
         },
         SidebarItem::forProject("p1"),
         {"Home [square.grid.2x2]"}},
        {"unknown project shows the area",
         [](QuilmTask& t) {
             // A projectId that matches no project gives no project badge, so the area is named
             // instead.
             t.projectId = "gone";
             t.areaId = "a1";
         },
         inbox,
         {"Home [square.grid.2x2]"}},
        {"own area", [](QuilmTask& t) { t.areaId = "a1"; }, SidebarItem::forArea("a1"), {}},
        {"deadline today is urgent",
         [](QuilmTask& t) { t.deadline = Day("2025-03-04"); },
         inbox,
         {"due today [flag.fill]!"}},
        {"deadline passed is urgent",
         [](QuilmTask& t) { t.deadline = Day("2025-03-01"); },
         inbox,
         {"3 days overdue [flag.fill]!"}},
        {"deadline tomorrow is not",
         [](QuilmTask& t) { t.deadline = Day("2025-03-05"); },
         inbox,
         {"1 day left [flag.fill]"}},
        {"no deadline once completed",
         [](QuilmTask& t) {
             // Completion removes the deadline badge even when the deadline is today.
             t.deadline = Day("2025-03-04");
             t.status = TaskStatus::completed;
         },
         inbox,
         {}},
        {"steps none done",
         [](QuilmTask& t) {
             // The step badge counts checked items over all items, so three unchecked steps give
             // 0/3.
             t.checklist = {{"s1", "a", false}, {"s2", "b", false}, {"s3", "c", false}};
         },
         inbox,
         {"0/3 [checklist]"}},
        {"all seven in order",
         [](QuilmTask& t) {
             // Seven badges are expected because the area stays hidden while the known project is
             // shown. The deadline on 2025-03-06 is two days out, so it reads "2 days left" and is
             // not urgent. Tags keep their stored order, b before a, and are not sorted.
             t.scheduledFor = Day("2025-03-05");
             t.projectId = "p1";
             t.areaId = "a1";
             t.deadline = Day("2025-03-06");
             t.checklist = {{"s1", "a", true}, {"s2", "b", false}};
             t.notes = "n";
             t.tags = {"b", "a"};
         },
         inbox,
         {"Tomorrow [calendar]", "Garden [circle.dashed]", "2 days left [flag.fill]",
          "1/2 [checklist]", "Notes [text.alignleft]", "b [tag]", "a [tag]"}},
    };
    // A fixed English locale keeps "Tomorrow", "day" versus "days" and the other words comparable
    // as plain strings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Case& c : cases) {
        // A fresh account per case keeps one case's edits out of the next.
        AccountFixture account;
        // p1 is marked deleted, yet the project cases still expect its "Garden" badge.
        account.project("p1", "Garden").deletedAt = "2025-03-01T00:00:00.000Z";
        account.area("a1", "Home");
        c.setUp(account.task("t1"));
        QuilmStore& store = account.open();
        // UTC is passed so that day differences do not depend on the machine's time zone.
        EXPECT_EQ(badges(taskDetails(store.tasks().at("t1"), store, c.item, QTimeZone::utc())),
                  c.expected)
            << c.name;
    }
}

TEST(TaskRow, CheckboxSymbolFollowsTheStatus) {
    // Each look is symbol, tint and the action the box offers. Completed and canceled differ only
    // in symbol, and both offer Reopen.
    EXPECT_EQ(checkboxLook(TaskStatus::open), (CheckboxLook{"circle", "muted", "Complete"}));
    EXPECT_EQ(checkboxLook(TaskStatus::completed),
              (CheckboxLook{"checkmark.circle.fill", "violet", "Reopen"}));
    EXPECT_EQ(checkboxLook(TaskStatus::canceled),
              (CheckboxLook{"xmark.circle.fill", "violet", "Reopen"}));
}

// A screen reader hears the title with the task's state, never an empty name, and the badges.
TEST(TaskRow, SpokenNameSaysTheTitleAndTheState) {
    struct Case {
        std::string title;
        TaskStatus status;
        bool trashed;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"Buy milk", TaskStatus::open, false, "Buy milk"},
        {"Buy milk", TaskStatus::completed, false, "Buy milk, completed"},
        {"Buy milk", TaskStatus::canceled, false, "Buy milk, canceled"},
        {"Buy milk", TaskStatus::open, true, "Buy milk, in the Trash"},
        {"Buy milk", TaskStatus::completed, true, "Buy milk, completed, in the Trash"},
        {"", TaskStatus::open, false, "New To-Do"},
    };
    for (const auto& c : cases) {
        QuilmTask task;
        task.title = c.title;
        task.status = c.status;
        // Setting deletedAt is what marks the task trashed. The spoken state puts the status first
        // and the trash second.
        if (c.trashed)
            task.deletedAt = "2025-03-04T09:00:00Z";
        EXPECT_EQ(taskSpokenName(task).toStdString(), c.expected);
    }
    // A detail with empty text is left out, and the rest are joined with ", ".
    EXPECT_EQ(taskSpokenDetails({{"Tomorrow", "calendar", false},
                                 {"Garden", "circle.dashed", false},
                                 {"", "note.text", false}})
                  .toStdString(),
              "Tomorrow, Garden");
}

// Pairs each title with its tint as "title/tint", so one comparison checks both.
std::vector<std::string> titles(const std::vector<TaskAction>& actions) {
    std::vector<std::string> out;
    for (const auto& action : actions)
        out.push_back(action.title.toStdString() + "/" + action.tint.toStdString());
    return out;
}

TEST(TaskRow, SwipeButtonsDependOnStatusAndTrash) {
    // A default task is open and not trashed, which gives the fullest set of swipe buttons.
    QuilmTask task;
    EXPECT_EQ(leadingSwipe(task)->title, "Complete");
    EXPECT_EQ(leadingSwipe(task)->tint, "leaf");
    EXPECT_EQ(titles(trailingSwipe(task)),
              (std::vector<std::string>{"Delete/destructive", "Today/sun", "Someday/pink"}));
    // Canceled, like completed, swaps the leading button to Reopen.
    task.status = TaskStatus::canceled;
    EXPECT_EQ(leadingSwipe(task)->title, "Reopen");
    // Trash removes the leading button altogether and reduces the trailing ones to Put Back.
    task.deletedAt = "2025-03-01T00:00:00.000Z";
    EXPECT_FALSE(leadingSwipe(task));
    EXPECT_EQ(titles(trailingSwipe(task)), (std::vector<std::string>{"Put Back/accent"}));
}

// "When > Today", "Move > No Project", "---", "Delete".
std::vector<std::string> flatten(const std::vector<TaskMenuEntry>& entries,
                                 const std::string& prefix = {}) {
    // The prefix grows by "title > " at each submenu level, so nested entries read as paths.
    std::vector<std::string> out;
    for (const auto& entry : entries) {
        if (entry.kind == TaskMenuEntry::Kind::Separator) {
            out.push_back(prefix + "---");
        } else if (entry.kind == TaskMenuEntry::Kind::Submenu) {
            // Submenu lines are moved into out in order, so a submenu's entries stay in place
            // between their neighbours.
            for (auto& line :
                 flatten(entry.entries, prefix + entry.action.title.toStdString() + " > "))
                out.push_back(std::move(line));
        } else {
            out.push_back(prefix + entry.action.title.toStdString());
        }
    }
    return out;
}

TEST(TaskMenu, EntriesFollowTheTask) {
    AccountFixture account;
    account.project("p1", "Garden");
    // p2 is completed and is missing from the Move list below, so only open projects are offered
    // as targets.
    account.project("p2", "Closed").status = TaskStatus::completed;
    account.area("a1", "Home");
    // The heading goes into the seed before open() so that the store loads it with the project.
    Heading& heading = account.seed.headings.emplace_back();
    heading.id = "h1";
    heading.projectId = "p1";
    heading.title = "Beds";
    account.task("plain");
    account.task("inproject").projectId = "p1";
    auto& done = account.task("done");
    done.status = TaskStatus::completed;
    account.task("binned").deletedAt = "2025-03-01T00:00:00.000Z";
    QuilmStore& store = account.open();
    const std::vector<std::string> when = {"When > Today", "When > Tomorrow", "When > Anytime",
                                           "When > Someday", "When > Inbox"};
    // The Move list reads: No Project, then open projects, a separator, then areas.
    const std::vector<std::string> move = {"Move > No Project", "Move > Garden", "Move > ---",
                                           "Move > Home"};
    auto menu = [&](const char* id) { return flatten(taskMenu(store.tasks().at(id), store)); };
    // Concatenates the expected groups in the order the menu lists them.
    auto join = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> out;
        for (auto& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };

    // A trashed task's whole menu shrinks to Put Back.
    EXPECT_EQ(menu("binned"), std::vector<std::string>{"Put Back"});
    // "plain" has no project, so there is no Heading submenu between Move and the status entries.
    EXPECT_EQ(menu("plain"), join({when, move, {"---", "Complete", "Cancel", "Delete"}}));
    EXPECT_EQ(menu("inproject"), join({when,
                                       move,
                                       {"Heading > No Heading", "Heading > Beds"},
                                       {"---", "Complete", "Cancel", "Delete"}}));
    // A completed task offers Reopen in place of Complete and Cancel.
    EXPECT_EQ(menu("done"), join({when, move, {"---", "Reopen", "Delete"}}));

    // Trashing h1 after open leaves p1 with no live heading, and the Heading submenu disappears.
    store.trashHeading("h1");
    EXPECT_EQ(menu("inproject"), join({when, move, {"---", "Complete", "Cancel", "Delete"}}))
        << "no live heading, no Heading menu";
}

// The menu is the keyboard's way to what a swipe does: every swipe button has its entry.
TEST(TaskMenu, OffersEverySwipeAction) {
    AccountFixture account;
    // The three tasks cover the open, canceled and trashed swipe layouts.
    account.task("open");
    account.task("canceled").status = TaskStatus::canceled;
    account.task("binned").deletedAt = "2025-03-01T00:00:00.000Z";
    QuilmStore& store = account.open();
    // A lambda cannot name itself, so it takes itself as self to recurse. It collects kind and
    // argument from Action entries at every depth, including those inside submenus.
    const auto actions = [](const std::vector<TaskMenuEntry>& entries,
                            auto& self) -> std::vector<std::pair<TaskActionKind, QString>> {
        std::vector<std::pair<TaskActionKind, QString>> out;
        for (const auto& entry : entries) {
            if (entry.kind == TaskMenuEntry::Kind::Action)
                out.emplace_back(entry.action.action, entry.action.argument);
            // Every entry's children are walked; separators and plain actions add nothing here as
            // long as their entry list is empty.
            for (auto& inner : self(entry.entries, self))
                out.push_back(std::move(inner));
        }
        return out;
    };
    for (const char* id : {"open", "canceled", "binned"}) {
        const QuilmTask& task = store.tasks().at(id);
        const auto menu = actions(taskMenu(task, store), actions);
        std::vector<TaskAction> swipes = trailingSwipe(task);
        // The leading swipe is optional and is absent for a trashed task, so it is added only when
        // present.
        if (const auto leading = leadingSwipe(task))
            swipes.push_back(*leading);
        for (const TaskAction& swipe : swipes)
            EXPECT_NE(std::find(menu.begin(), menu.end(), std::pair(swipe.action, swipe.argument)),
                      menu.end())
                << id << ": " << swipe.title.toStdString();
    }
}

// Besides the resulting task fields, each case counts store writes: an action that changes nothing
// is expected to write nothing.
TEST(TaskMenu, ActionsChangeTheStoreInOneWrite) {
    struct Case {
        TaskActionKind action;
        const char* argument;
        std::function<bool(const QuilmTask&)> holds;
        std::size_t writes;
    };
    // Every case starts from an open task in p1 under heading h1, in the anytime bucket.
    const std::vector<Case> cases = {
        {TaskActionKind::Today, "",
         [](const QuilmTask& t) { return t.scheduledFor == Day("2025-03-04"); }, 1},
        {TaskActionKind::Tomorrow, "",
         [](const QuilmTask& t) { return t.scheduledFor == Day("2025-03-05"); }, 1},
        {TaskActionKind::Someday, "",
         [](const QuilmTask& t) { return t.when == Bucket::someday && !t.scheduledFor; }, 1},
        {TaskActionKind::Inbox, "", [](const QuilmTask& t) { return t.when == Bucket::inbox; }, 1},
        {TaskActionKind::Anytime, "", [](const QuilmTask& t) { return t.when == Bucket::anytime; },
         0},
        {TaskActionKind::MoveToProject, "",
         [](const QuilmTask& t) { return !t.projectId && !t.areaId; }, 1},
        {TaskActionKind::MoveToProject, "p2",
         [](const QuilmTask& t) { return t.projectId == "p2" && !t.headingId; }, 1},
        {TaskActionKind::MoveToArea, "a1",
         [](const QuilmTask& t) { return t.areaId == "a1" && !t.projectId; }, 1},
        {TaskActionKind::MoveToHeading, "",
         [](const QuilmTask& t) { return !t.headingId && t.projectId == "p1"; }, 1},
        {TaskActionKind::Cancel, "",
         [](const QuilmTask& t) { return t.status == TaskStatus::canceled; }, 1},
        {TaskActionKind::Complete, "",
         [](const QuilmTask& t) { return t.status == TaskStatus::completed; }, 1},
        {TaskActionKind::Reopen, "",
         [](const QuilmTask& t) { return t.status == TaskStatus::open; }, 0},
        {TaskActionKind::Toggle, "",
         [](const QuilmTask& t) { return t.status == TaskStatus::completed; }, 1},
        {TaskActionKind::Trash, "", [](const QuilmTask& t) { return t.deletedAt.has_value(); }, 1},
        {TaskActionKind::Restore, "", [](const QuilmTask& t) { return !t.deletedAt; }, 0},
        // A number QML passes that names no action.
        {static_cast<TaskActionKind>(99), "",
         [](const QuilmTask& t) { return t.status == TaskStatus::open; }, 0},
    };
    for (const Case& c : cases) {
        AccountFixture account;
        account.project("p1");
        account.project("p2");
        account.area("a1");
        Heading& heading = account.seed.headings.emplace_back();
        heading.id = "h1";
        heading.projectId = "p1";
        auto& task = account.task("t1");
        task.projectId = "p1";
        task.headingId = "h1";
        task.when = Bucket::anytime;
        // The store is opened only after the seed is complete, so every case starts from the same
        // stored state.
        QuilmStore& store = account.open();
        performTaskAction(store, "t1", c.action, c.argument);
        EXPECT_TRUE(c.holds(store.tasks().at("t1"))) << int(c.action) << " " << c.argument;
        EXPECT_EQ(account.writes(), c.writes) << int(c.action) << " " << c.argument;
    }
    AccountFixture account;
    QuilmStore& store = account.open();
    // An id the store lacks is expected to produce no write, and the test continues after the
    // call. The three-argument form relies on the argument's default.
    performTaskAction(store, "missing", TaskActionKind::Trash);
    EXPECT_EQ(account.writes(), 0u);
}

} // namespace
} // namespace quilm::test
