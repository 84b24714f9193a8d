// A window's state and the menu commands that act on it, as tables: each command on a window
// state and a store, what it changes there, and that nothing happens without both.

#include "scene/QuilmCommands.h"

#include "AccountFixture.h"
#include "RunTask.h"
#include "ScriptedTransport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <unordered_set>

namespace quilm::test {
namespace {

// Builds a SidebarItem from a key such as "list:today" or "project:p".
SidebarItem item(const char* key) {
    return SidebarItem::fromKey(QString::fromUtf8(key));
}

// Gives "none" for an absent item, so optional items compare as strings and print readably in
// failures.
std::string keyOf(const std::optional<SidebarItem>& item) {
    return item ? item->toKey().toStdString() : "none";
}

// --- SidebarItem and SceneState -----------------------------------------------------------------

TEST(SidebarItemTest, EqualItemsHashEquallyAndDifferentOnesDiffer) {
    // The items differ in kind, in letter case of the id ("a1" and "A1"), and in empty ids. Each
    // must equal only itself, survive a toKey/fromKey round trip, and hash as its copy does.
    const SidebarItem items[] = {
        SidebarItem::forList(ListKind::inbox),
        SidebarItem::forList(ListKind::today),
        SidebarItem::forList(ListKind::trash),
        SidebarItem::forProject("a1"),
        SidebarItem::forProject("A1"),
        SidebarItem::forArea("a1"),
        SidebarItem::forTag("a1"),
        SidebarItem::forTag(""),
        SidebarItem::forProject(""),
        SidebarItem::forSearch(),
    };
    std::unordered_set<SidebarItem> distinct;
    for (const SidebarItem& a : items) {
        for (const SidebarItem& b : items)
            EXPECT_EQ(a == b, &a == &b) << keyOf(a) << " / " << keyOf(b);
        EXPECT_EQ(std::hash<SidebarItem>{}(a),
                  std::hash<SidebarItem>{}(SidebarItem::fromKey(a.toKey())));
        EXPECT_EQ(SidebarItem::fromKey(a.toKey()), a);
        distinct.insert(a);
        distinct.insert(SidebarItem::fromKey(a.toKey()));
    }
    // The set holds one entry per item, so every round-tripped copy merged with its original and
    // no two distinct items collided.
    EXPECT_EQ(distinct.size(), std::size(items));
    EXPECT_EQ(SidebarItem::forSearch(), SidebarItem::fromKey("search:"));
}

// Moving the selection to a different item, or clearing it, closes the editor and fires both
// signals once. Setting the same item keeps the editor open and fires nothing.
TEST(SceneStateTest, SelectionChangesCloseTheEditor) {
    struct Case {
        const char* from;
        std::optional<const char*> to; // nothing: clear the selection
        bool editorOpen;
    } cases[] = {
        {"project:A", "project:B", false},
        {"project:A", "project:A", true},
        {"project:A", "area:A", false},
        {"list:today", "list:today", true},
        {"list:today", "list:upcoming", false},
        {"list:today", std::nullopt, false},
        {"tag:x", "tag:x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to.value_or("none"));
        // Each case starts a fresh state with the editor open on t1.
        SceneState state(item(c.from));
        state.setExpandedTaskID("t1");
        QSignalSpy selectionChanged(&state, &SceneState::selectionChanged);
        QSignalSpy expandedChanged(&state, &SceneState::expandedTaskIDChanged);
        state.setSelection(c.to ? std::optional(item(*c.to)) : std::nullopt);
        EXPECT_EQ(state.expandedTaskID().has_value(), c.editorOpen);
        EXPECT_EQ(selectionChanged.count(), c.editorOpen ? 0 : 1);
        EXPECT_EQ(expandedChanged.count(), c.editorOpen ? 0 : 1);
    }
}

// Only spaces and tabs count as blank search text. A newline or a no-break space makes it a
// search. A search changes the current item to "search:" and fires currentItemChanged once.
TEST(SceneStateTest, CurrentItemIsTheSearchOnlyForTextBeyondBlanksAndTabs) {
    struct Case {
        const char* search;
        bool searching;
    } cases[] = {
        {"", false},     {" ", false}, {" \t  \t", false}, {" a ", true},
        {"\tx\t", true}, {"\n", true}, {" \n ", true},     {"\u00a0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.search + "'");
        SceneState state(item("list:today"));
        QSignalSpy currentChanged(&state, &SceneState::currentItemChanged);
        state.setSearchText(c.search);
        EXPECT_EQ(keyOf(state.currentItem()), c.searching ? "search:" : "list:today");
        EXPECT_EQ(currentChanged.count(), c.searching ? 1 : 0);
    }
    // With no selection there is no current item until the search text makes one.
    SceneState none(std::nullopt);
    EXPECT_EQ(none.currentItem(), std::nullopt);
    none.setSearchText("x");
    EXPECT_EQ(keyOf(none.currentItem()), "search:");
}

// Setters and show() given the value already held fire nothing. requestQuickAdd and requestFind
// count up and fire on every call.
TEST(SceneStateTest, EqualValuesDoNotNotifyAndCountersAlwaysDo) {
    SceneState state(item("list:today"));
    QSignalSpy selection(&state, &SceneState::selectionChanged);
    QSignalSpy expanded(&state, &SceneState::expandedTaskIDChanged);
    QSignalSpy search(&state, &SceneState::searchTextChanged);
    QSignalSpy quickAdd(&state, &SceneState::quickAddRequestChanged);
    QSignalSpy find(&state, &SceneState::findRequestChanged);

    state.setSelection(item("list:today"));
    state.setExpandedTaskID(std::nullopt);
    state.setSearchText("");
    state.show(item("list:today"));
    EXPECT_EQ(selection.count() + expanded.count() + search.count(), 0);

    state.requestQuickAdd();
    state.requestQuickAdd();
    state.requestFind();
    EXPECT_EQ(state.quickAddRequest(), 2);
    EXPECT_EQ(quickAdd.count(), 2);
    EXPECT_EQ(state.findRequest(), 1);
    EXPECT_EQ(find.count(), 1);
    // The constructor's item becomes the selection.
    EXPECT_EQ(keyOf(SceneState(item("project:p")).selection()), "project:p");
}

// --- the menu commands --------------------------------------------------------------------------

class MenuCommandsTest : public ::testing::Test {
protected:
    AccountFixture account;
    Scene scene;
    // This reference binds to the scene's own state. It is declared after scene so scene exists
    // when it is bound.
    SceneState& state = *scene.state();
    QuilmCommands commands;

    // Task t1 "Open row" starts in the inbox, and the commands act through the scene on the store.
    void SetUp() override {
        account.task("t1", "Open row");
        account.open();
        scene.setStore(account.store.get());
        commands.setScene(&scene);
    }

    const QuilmTask& task() const { return account.store->tasks().at("t1"); }

    // Where the task stands: trash, its status, or its bucket and scheduled day.
    std::string taskState() const {
        // Gives "trash", the status name, or the when-bucket plus "@" and the scheduled day. For
        // example, scheduling for tomorrow gives "anytime@2025-03-05".
        const QuilmTask& t = task();
        if (t.deletedAt)
            return "trash";
        if (t.status != TaskStatus::open)
            return std::string(toString(t.status));
        return std::string(toString(t.when)) +
               (t.scheduledFor ? "@" + t.scheduledFor->rawValue() : "");
    }
};

using Command = void (QuilmCommands::*)();

// One row of the command table: the command, the window state before it, and what the window, the
// two request counters and t1 must show after.
struct CommandCase {
    const char* name;
    Command command;
    // Before
    std::optional<const char*> selection;
    // The search text set before the command, blank or not.
    const char* search;
    // The expanded task id before the command. none means no open row.
    std::optional<const char*> openRow;
    // After; "project:new" and "area:new" stand for the record the command made.
    const char* shows;
    // Expected search text after the command.
    const char* searchAfter;
    std::optional<const char*> openRowAfter;
    // How far quickAddRequest must rise during the command. finds is the same for findRequest.
    int quickAdds;
    int finds;
    // Expected taskState() of t1 afterwards.
    const char* task;
};

// Every menu command against one or more window states. New To-Do stays on Today or a project and
// otherwise goes to the Inbox. Go commands end a search and close the editor, even onto the list
// already shown. Scheduling keeps the open row, while complete, cancel and trash close it. A row
// id the store lacks changes nothing.
TEST_F(MenuCommandsTest, EveryCommandOnAWindowState) {
    using C = QuilmCommands;
    const std::optional<const char*> none;
    const CommandCase cases[] = {
        // New To-Do
        {"new to-do in the trash", &C::newToDo, "list:trash", "", none, "list:inbox", "", none, 1,
         0, "inbox"},
        {"new to-do on today", &C::newToDo, "list:today", "", "t1", "list:today", "", none, 1, 0,
         "inbox"},
        {"new to-do in a search", &C::newToDo, "list:today", " milk ", none, "list:inbox", "", none,
         1, 0, "inbox"},
        {"new to-do in the logbook", &C::newToDo, "list:logbook", "", "t1", "list:inbox", "", none,
         1, 0, "inbox"},
        {"new to-do without selection", &C::newToDo, none, "", none, "list:inbox", "", none, 1, 0,
         "inbox"},
        {"new to-do in a project", &C::newToDo, "project:p", "", none, "project:p", "", none, 1, 0,
         "inbox"},
        // New Project, New Area, Find
        {"new project ends a search", &C::newProject, "list:today", "milk", "t1", "project:new", "",
         none, 0, 0, "inbox"},
        {"new area", &C::newArea, "list:today", "", "t1", "area:new", "", none, 0, 0, "inbox"},
        {"find", &C::find, "list:today", "x", "t1", "search:", "x", "t1", 0, 1, "inbox"},
        // Go
        {"go inbox", &C::goInbox, "list:today", "milk", "t1", "list:inbox", "", none, 0, 0,
         "inbox"},
        {"go today", &C::goToday, "list:inbox", "", "t1", "list:today", "", none, 0, 0, "inbox"},
        {"go today on today", &C::goToday, "list:today", "", "t1", "list:today", "", none, 0, 0,
         "inbox"},
        {"go upcoming", &C::goUpcoming, "list:today", "", none, "list:upcoming", "", none, 0, 0,
         "inbox"},
        {"go anytime", &C::goAnytime, "list:today", "", none, "list:anytime", "", none, 0, 0,
         "inbox"},
        {"go someday", &C::goSomeday, "list:today", "", none, "list:someday", "", none, 0, 0,
         "inbox"},
        {"go logbook", &C::goLogbook, "list:today", "", none, "list:logbook", "", none, 0, 0,
         "inbox"},
        {"go trash", &C::goTrash, "list:today", "", "t1", "list:trash", "", none, 0, 0, "inbox"},
        // To-Do
        {"complete", &C::complete, "list:today", "", "t1", "list:today", "", none, 0, 0,
         "completed"},
        {"cancel", &C::cancel, "list:today", "", "t1", "list:today", "", none, 0, 0, "canceled"},
        {"today", &C::scheduleToday, "list:inbox", "", "t1", "list:inbox", "", "t1", 0, 0,
         "anytime@2025-03-04"},
        {"tomorrow", &C::scheduleTomorrow, "list:inbox", "", "t1", "list:inbox", "", "t1", 0, 0,
         "anytime@2025-03-05"},
        {"anytime", &C::scheduleAnytime, "list:inbox", "", "t1", "list:inbox", "", "t1", 0, 0,
         "anytime"},
        {"someday", &C::scheduleSomeday, "list:inbox", "", "t1", "list:inbox", "", "t1", 0, 0,
         "someday"},
        {"move to trash", &C::moveToTrash, "list:inbox", "", "t1", "list:inbox", "", none, 0, 0,
         "trash"},
        {"complete without open row", &C::complete, "list:inbox", "", none, "list:inbox", "", none,
         0, 0, "inbox"},
        {"complete a vanished row", &C::complete, "list:inbox", "", "gone", "list:inbox", "",
         "gone", 0, 0, "inbox"},
        {"trash a vanished row", &C::moveToTrash, "list:inbox", "", "gone", "list:inbox", "",
         "gone", 0, 0, "inbox"},
        {"someday without open row", &C::scheduleSomeday, "list:inbox", "", none, "list:inbox", "",
         none, 0, 0, "inbox"},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The window state is set before the store is reopened, in the order selection, search,
        // open row.
        state.setSelection(c.selection ? std::optional(item(*c.selection)) : std::nullopt);
        state.setSearchText(c.search);
        state.setExpandedTaskID(c.openRow ? std::optional<std::string>(*c.openRow) : std::nullopt);
        // Reopening gives each case the fixture's records afresh. After "move to trash" trashes
        // t1, the next case still expects "inbox".
        account.open();
        scene.setStore(account.store.get());
        // Counters are read before the call because they keep rising across cases.
        const std::int64_t quickAdds = state.quickAddRequest();
        const std::int64_t finds = state.findRequest();

        (commands.*c.command)();

        // "project:new" is replaced by the id of the store's only project, which the command just
        // made. The same is done for areas.
        std::string shows = c.shows;
        if (shows == "project:new" && account.store->projects().size() == 1)
            shows = "project:" + account.store->projects().begin()->second.id;
        if (shows == "area:new" && account.store->areas().size() == 1)
            shows = "area:" + account.store->areas().begin()->second.id;
        // currentItem rather than selection is checked, so a live search shows as "search:".
        EXPECT_EQ(keyOf(state.currentItem()), shows);
        EXPECT_EQ(state.searchText(), c.searchAfter);
        EXPECT_EQ(state.expandedTaskID(),
                  c.openRowAfter ? std::optional<std::string>(*c.openRowAfter) : std::nullopt);
        EXPECT_EQ(state.quickAddRequest() - quickAdds, c.quickAdds);
        EXPECT_EQ(state.findRequest() - finds, c.finds);
        EXPECT_EQ(taskState(), c.task);
    }
}

// New records get the default titles. The project has no area, and the later New Area leaves the
// selection on the new area.
TEST_F(MenuCommandsTest, NewRecordsHaveTheirTitles) {
    commands.newProject();
    commands.newArea();
    ASSERT_EQ(account.store->projects().size(), 1u);
    const Project& project = account.store->projects().begin()->second;
    EXPECT_EQ(project.title, "New Project");
    EXPECT_EQ(project.areaId, std::nullopt);
    ASSERT_EQ(account.store->areas().size(), 1u);
    EXPECT_EQ(account.store->areas().begin()->second.title, "New Area");
    EXPECT_EQ(keyOf(state.selection()), "area:" + account.store->areas().begin()->second.id);
}

// Two rounds: commands with no scene at all, and commands on a scene whose store is null. Every
// command must leave state, counters, writes and t1 as they were.
TEST_F(MenuCommandsTest, WithoutASceneOrAStoreNothingHappens) {
    const Command all[] = {
        &QuilmCommands::newToDo,         &QuilmCommands::newProject,
        &QuilmCommands::newArea,         &QuilmCommands::find,
        &QuilmCommands::syncNow,         &QuilmCommands::goInbox,
        &QuilmCommands::goToday,         &QuilmCommands::goUpcoming,
        &QuilmCommands::goAnytime,       &QuilmCommands::goSomeday,
        &QuilmCommands::goLogbook,       &QuilmCommands::goTrash,
        &QuilmCommands::complete,        &QuilmCommands::cancel,
        &QuilmCommands::scheduleToday,   &QuilmCommands::scheduleTomorrow,
        &QuilmCommands::scheduleAnytime, &QuilmCommands::scheduleSomeday,
        &QuilmCommands::moveToTrash,
    };
    for (bool withScene : {false, true}) {
        SCOPED_TRACE(withScene ? "a scene without a store" : "no scene");
        QuilmCommands lone;
        // In the no-scene round the scene still has the store, so only the missing scene stops the
        // commands.
        scene.setStore(withScene ? nullptr : account.store.get());
        lone.setScene(withScene ? &scene : nullptr);
        state.setSearchText("milk");
        state.setExpandedTaskID("t1");
        // Neither context nor a selected task is reported while either is missing.
        EXPECT_FALSE(lone.hasContext());
        EXPECT_FALSE(lone.hasSelectedTask());
        for (Command command : all)
            (lone.*command)();
        // The scene's state still shows Today, as it started.
        EXPECT_EQ(keyOf(state.selection()), "list:today");
        EXPECT_EQ(state.searchText(), "milk");
        EXPECT_EQ(state.expandedTaskID(), "t1");
        EXPECT_EQ(state.quickAddRequest() + state.findRequest(), 0);
        EXPECT_EQ(account.writes(), 0u);
        EXPECT_EQ(taskState(), "inbox");
    }
}

// hasSelectedTask follows the open row through the store. It fires on the changes at the first
// setExpandedTaskID("t1"), at "gone", at the second "t1" and at eraseLocalData, 4 in all. Adding
// an unrelated task fires nothing.
TEST_F(MenuCommandsTest, TheToDoMenuFollowsTheOpenRowAndTheStore) {
    QSignalSpy changed(&commands, &QuilmCommands::hasSelectedTaskChanged);
    EXPECT_FALSE(commands.hasSelectedTask());
    state.setExpandedTaskID("t1");
    EXPECT_TRUE(commands.hasSelectedTask());
    EXPECT_EQ(commands.selectedTask()->title, "Open row");
    state.setExpandedTaskID("gone");
    EXPECT_FALSE(commands.hasSelectedTask());
    account.store->addTask(TaskDraft("Another"));
    EXPECT_FALSE(commands.hasSelectedTask());
    state.setExpandedTaskID("t1");
    EXPECT_TRUE(commands.hasSelectedTask());
    // A trashed task is still in the store, so the menu keeps it selected.
    account.store->trashTask("t1"); // still in the store, in its trash
    EXPECT_TRUE(commands.hasSelectedTask());
    account.store->eraseLocalData();
    EXPECT_FALSE(commands.hasSelectedTask());
    EXPECT_EQ(changed.count(), 4);

    account.open();
    scene.setStore(account.store.get());
    // Reopening and handing the scene the new store finds t1 again.
    EXPECT_TRUE(commands.hasSelectedTask());
    QSignalSpy context(&commands, &QuilmCommands::hasContextChanged);
    // Destroying the store drops the selected task and the context together, with one
    // hasContextChanged.
    account.store.reset(); // the window's content went away with its store
    EXPECT_FALSE(commands.hasSelectedTask());
    EXPECT_FALSE(commands.hasContext());
    EXPECT_EQ(context.count(), 1);
    // Must do nothing now that the store is gone.
    commands.complete();
}

// syncNow does nothing without a scene or without a store. With both, it starts one pull to
// /v1/sync and returns while the pull is still running. The 10 ms delayed reply then sets the
// store's rev to 1.
TEST(MenuSyncNowTest, SyncsTheContextsStoreInTheBackground) {
    auto transport = std::make_shared<ScriptedTransport>();
    ScriptedTransport::Step pull = ScriptedTransport::json(
        200, R"({"rev":1,"full":true,"tasks":[],"projects":[],"areas":[],"headings":[]})");
    // The delay keeps the reply from arriving before the test checks isSyncing and sets up its
    // spy.
    pull.delay = std::chrono::milliseconds(10);
    transport->push(pull);
    // A store built directly on the scripted transport, in-memory snapshots, UTC and a wall-clock
    // time source.
    QuilmStore store(APIClient(QUrl("http://quilm.test"), std::string("tok"), transport),
                     MemorySnapshotStorage::make(), QTimeZone::utc(), false,
                     [] { return QDateTime::currentDateTimeUtc(); });
    Scene scene;
    QuilmCommands commands;
    commands.syncNow(); // no scene: nothing
    commands.setScene(&scene);
    commands.syncNow(); // a scene without a store: nothing
    EXPECT_TRUE(transport->requests().empty());

    scene.setStore(&store);
    commands.syncNow();
    EXPECT_TRUE(store.isSyncing()) << "the command returns while the pull is under way";
    ASSERT_EQ(transport->requests().size(), 1u);
    EXPECT_EQ(transport->requests()[0].url.path(), "/v1/sync");
    // The spy is made after syncNow has returned but before the delayed reply, so it catches the
    // end of this pull.
    QSignalSpy synced(&store, &QuilmStore::lastSyncedAtChanged);
    EXPECT_TRUE(synced.wait(2000));
    EXPECT_EQ(store.rev(), 1);
}

} // namespace
} // namespace quilm::test
