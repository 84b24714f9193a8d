// The menu bar of the real window: its menus, titles and shortcuts, the To-Do menu's enabled
// state, and commands reaching only the window they were given in.

#include "AppHarness.h"
#include "ScriptedTransport.h"

#include "app/Theme.h"
#include "scene/QuilmCommands.h"
#include "scene/Scene.h"

#include <QKeySequence>
#include <QQmlApplicationEngine>
#include <QQmlListReference>
#include <QQmlProperty>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace quilm::test {
namespace {

// Credentials for a signed-in session: tests that pass these to memoryEnvironment get a main view
// with a scene and store, and tests without them get the sign-in form.
const Credentials stored{QUrl("http://quilm.test"), "tok", std::string("acct")};

// Every request is dropped, so no server reply changes the state these tests check.
std::shared_ptr<ScriptedTransport> offline() {
    auto transport = std::make_shared<ScriptedTransport>();
    transport->setHandler([](const HTTPRequest&) {
        return ScriptedTransport::fault(ScriptedTransport::Fault::drop);
    });
    return transport;
}

QObject* menuBarOf(QQuickWindow* window) {
    return AppHarness::findObject(window, "menuBar");
}

// The entries of a menu in order: each item's objectName, "-" for a divider.
std::vector<std::string> entries(QObject* menu) {
    std::vector<std::string> names;
    // Reads the menu's count, then asks itemAt for each index through the meta-object; a null
    // entry is recorded as "?", so a comparison shows where an entry was missing.
    const int count = QQmlProperty::read(menu, "count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        const std::string name = entry ? entry->objectName().toStdString() : "?";
        names.push_back(name.empty() ? "-" : name);
    }
    return names;
}

// Opens a menu of the bar as a user does, by clicking its title; null when it does not open.
QObject* openMenu(QQuickWindow* window, const QString& name) {
    QObject* bar = menuBarOf(window);
    QObject* menu = AppHarness::findObject(window, name);
    if (!bar || !menu)
        return nullptr;
    // Walks the bar's titles to find the one whose menu property is this menu, then clicks its
    // centre in scene coordinates.
    const int count = QQmlProperty::read(bar, "count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* title = nullptr;
        QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem*, title), Q_ARG(int, i));
        if (!title || QQmlProperty::read(title, "menu").value<QObject*>() != menu)
            continue;
        const QPointF centre = title->mapToScene(QPointF(title->width() / 2, title->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        // Returns as soon as the menu reports opened; if a click fails to open it, the loop keeps
        // looking and in the end gives null.
        if (AppHarness::waitFor([&] { return menu->property("opened").toBool(); }))
            return menu;
    }
    return nullptr;
}

bool closeMenu(QQuickWindow* window, QObject* menu) {
    // Escape closes the open menu; success means its visible property turned false before waitFor
    // gave up.
    QTest::keyClick(window, Qt::Key_Escape);
    return AppHarness::waitFor([&] { return !menu->property("visible").toBool(); });
}

QObject* actionOf(QObject* menuItem) {
    // Each menu item carries an action; its shortcut, enabled state and trigger are reached
    // through it.
    return QQmlProperty::read(menuItem, "action").value<QObject*>();
}

// The state of a signed-in window, as its main view published it with the shared store.
SceneState* stateOf(AppHarness& app, QQuickWindow* window) {
    auto* scene = window->property("scene").value<Scene*>();
    // Uses EXPECT, not ASSERT, because gtest's ASSERT macros only work in functions returning
    // void; with no scene it returns null.
    EXPECT_NE(scene, nullptr);
    EXPECT_EQ(scene ? scene->store() : nullptr, app.session().store());
    return scene ? scene->state() : nullptr;
}

TEST(MenuBar, HasTheThreeMenusWithTheirTitlesAndShortcuts) {
    // No credentials, so the window shows the sign-in form, yet the menu bar and its menus are
    // still checked.
    AppHarness app(AppHarness::memoryEnvironment(offline()));
    QQuickWindow* window = app.openWindow();
    ASSERT_NE(menuBarOf(window), nullptr);

    struct Menu {
        const char* name;
        const char* title;
        std::vector<std::string> entries;
    } menus[] = {
        {"fileMenu",
         "File",
         {"newToDoMenuItem", "newProjectMenuItem", "newAreaMenuItem", "-", "findMenuItem",
          "syncNowMenuItem", "-", "quitMenuItem"}},
        {"goMenu",
         "Go",
         {"goInboxMenuItem", "goTodayMenuItem", "goUpcomingMenuItem", "goAnytimeMenuItem",
          "goSomedayMenuItem", "goLogbookMenuItem", "goTrashMenuItem"}},
        {"toDoMenu",
         "To-Do",
         {"completeMenuItem", "cancelMenuItem", "-", "todayMenuItem", "tomorrowMenuItem",
          "anytimeMenuItem", "somedayMenuItem", "-", "moveToTrashMenuItem"}},
    };
    const QQmlListReference inBar(menuBarOf(window), "menus");
    // The bar lists exactly three menus, in File, Go, To-Do order.
    ASSERT_EQ(inBar.count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(menus[i].name);
        EXPECT_EQ(inBar.at(i)->objectName().toStdString(), menus[i].name);
        EXPECT_EQ(inBar.at(i)->property("title").toString().toStdString(), menus[i].title);
        // openMenu must return the same object the bar lists at that index.
        ASSERT_EQ(openMenu(window, menus[i].name), inBar.at(i));
        EXPECT_EQ(entries(inBar.at(i)), menus[i].entries);
        ASSERT_TRUE(closeMenu(window, inBar.at(i)));
        // Opened again, it shows the same entries, not a second set.
        ASSERT_TRUE(openMenu(window, menus[i].name));
        EXPECT_EQ(entries(inBar.at(i)), menus[i].entries);
        ASSERT_TRUE(closeMenu(window, inBar.at(i)));
    }

    struct Item {
        const char* name;
        const char* title;
        const char* shortcut;
    } items[] = {
        {"newToDoMenuItem", "New To-Do", "Ctrl+N"},
        {"newProjectMenuItem", "New Project", "Ctrl+Alt+N"},
        {"newAreaMenuItem", "New Area", "Ctrl+Alt+Shift+N"},
        {"findMenuItem", "Find\u2026", "Ctrl+F"},
        {"syncNowMenuItem", "Sync Now", "Ctrl+R"},
        {"quitMenuItem", "Quit", "Ctrl+Q"},
        {"goInboxMenuItem", "Inbox", "Ctrl+1"},
        {"goTodayMenuItem", "Today", "Ctrl+2"},
        {"goUpcomingMenuItem", "Upcoming", "Ctrl+3"},
        {"goAnytimeMenuItem", "Anytime", "Ctrl+4"},
        {"goSomedayMenuItem", "Someday", "Ctrl+5"},
        {"goLogbookMenuItem", "Logbook", "Ctrl+6"},
        {"goTrashMenuItem", "Trash", "Ctrl+7"},
        {"completeMenuItem", "Complete", "Ctrl+K"},
        {"cancelMenuItem", "Cancel", "Ctrl+Alt+K"},
        {"todayMenuItem", "Today", "Ctrl+T"},
        {"tomorrowMenuItem", "Tomorrow", "Ctrl+Shift+T"},
        {"anytimeMenuItem", "Anytime", "Ctrl+E"},
        {"somedayMenuItem", "Someday", "Ctrl+O"},
        {"moveToTrashMenuItem", "Move to Trash", "Ctrl+Backspace"},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        QObject* menuItem = AppHarness::findObject(window, item.name);
        ASSERT_NE(menuItem, nullptr);
        EXPECT_EQ(menuItem->property("text").toString().toStdString(), item.title);
        QObject* action = actionOf(menuItem);
        ASSERT_NE(action, nullptr);
        // Both sides are parsed into QKeySequence, so the comparison is of key sequences, not of
        // how the string is spelled.
        const QKeySequence shortcut(action->property("shortcut").toString());
        EXPECT_EQ(shortcut, QKeySequence(QString::fromUtf8(item.shortcut)))
            << shortcut.toString().toStdString();
    }
}

TEST(MenuBar, TheToDoMenuIsEnabledOnlyWithAnOpenRow) {
    AppHarness app(AppHarness::memoryEnvironment(offline(), stored));
    QQuickWindow* window = app.openWindow();
    SceneState* state = stateOf(app, window);
    const QuilmTask task = app.session().store()->addTask(TaskDraft("Open me"));
    // The row opens before the menu is first opened, and again while it shows.
    for (bool openedFirst : {true, false}) {
        SCOPED_TRACE(openedFirst ? "row opened first" : "menu open first");
        if (openedFirst)
            state->setExpandedTaskID(task.id);
        QObject* toDo = openMenu(window, "toDoMenu");
        ASSERT_NE(toDo, nullptr);
        QObject* complete = AppHarness::findObject(window, "completeMenuItem");
        ASSERT_NE(complete, nullptr);
        // In the first round the row is open before the menu, so Complete is enabled from the
        // start; in the second it starts disabled.
        EXPECT_EQ(complete->property("enabled").toBool(), openedFirst);
        // Changing the open row while the menu shows must flip Complete at once: the first round
        // closes the row, the second opens it, which leaves it open after the loop.
        state->setExpandedTaskID(openedFirst ? std::nullopt : std::optional(task.id));
        EXPECT_EQ(complete->property("enabled").toBool(), !openedFirst);
        ASSERT_TRUE(closeMenu(window, toDo));
    }
    ASSERT_TRUE(openMenu(window, "goMenu"));
    QObject* goTrash = AppHarness::findObject(window, "goTrashMenuItem");
    ASSERT_NE(goTrash, nullptr);
    // Go entries do not depend on an open row.
    EXPECT_TRUE(goTrash->property("enabled").toBool());
    ASSERT_TRUE(closeMenu(window, AppHarness::findObject(window, "goMenu")));

    QObject* complete = AppHarness::findObject(window, "completeMenuItem");
    // Checked with every menu closed: the row left open by the loop keeps the To-Do entries
    // enabled.
    EXPECT_TRUE(complete->property("enabled").toBool());
    EXPECT_TRUE(
        AppHarness::findObject(window, "moveToTrashMenuItem")->property("enabled").toBool());

    // Triggering the action directly, with no menu open, completes the task; completing also
    // closes the row, so Complete turns disabled.
    QMetaObject::invokeMethod(actionOf(complete), "trigger");
    EXPECT_EQ(app.session().store()->tasks().at(task.id).status, TaskStatus::completed);
    EXPECT_FALSE(complete->property("enabled").toBool());
}

TEST(MenuBar, ACommandActsOnItsOwnWindowOnly) {
    AppHarness app(AppHarness::memoryEnvironment(offline(), stored));
    QQuickWindow* first = app.openWindow();
    QQuickWindow* second = app.openWindow();
    SceneState* firstState = stateOf(app, first);
    SceneState* secondState = stateOf(app, second);

    // Through the menu, as a user clicks it.
    ASSERT_TRUE(openMenu(second, "goMenu"));
    auto* trash = qobject_cast<QQuickItem*>(AppHarness::findObject(second, "goTrashMenuItem"));
    ASSERT_NE(trash, nullptr);
    ASSERT_TRUE(AppHarness::waitFor([&] { return trash->isVisible() && trash->height() > 0; }));
    const QPointF centre = trash->mapToScene(QPointF(trash->width() / 2, trash->height() / 2));
    // The click lands in the second window, so only its selection moves to Trash.
    QTest::mouseClick(second, Qt::LeftButton, {}, centre.toPoint());
    EXPECT_TRUE(AppHarness::waitFor(
        [&] { return secondState->selection() == SidebarItem::forList(ListKind::trash); }));
    EXPECT_EQ(firstState->selection(), SidebarItem::forList(ListKind::today));

    // By its shortcut, in the window that has the keyboard.
    first->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(first));
    // Ctrl+Alt+N is New Project; the store starts with none, so exactly one exists afterwards, and
    // only the active first window selects it.
    QTest::keyClick(first, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_EQ(app.session().store()->projects().size(), 1u);
    const std::string project = app.session().store()->projects().begin()->second.id;
    EXPECT_EQ(firstState->selection(), SidebarItem::forProject(project));
    EXPECT_EQ(secondState->selection(), SidebarItem::forList(ListKind::trash));
    // Ctrl+N raises the quick-add request counter in the window with the keyboard and leaves the
    // other at zero.
    QTest::keyClick(first, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(firstState->quickAddRequest(), 1);
    EXPECT_EQ(secondState->quickAddRequest(), 0);
    AppHarness::screenshot(second, "menu-bar-go");
}

// Every command's shortcut works in a window none of whose menus was opened yet.
TEST(MenuBar, TheShortcutsWorkBeforeAnyMenuOpens) {
    AppHarness app(AppHarness::memoryEnvironment(offline(), stored));
    QQuickWindow* window = app.openWindow();
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    SceneState* state = stateOf(app, window);
    QuilmStore* store = app.session().store();
    const std::string task = store->addTask(TaskDraft("Water the plants")).id;
    // An open row gives the To-Do shortcuts a task to act on.
    state->setExpandedTaskID(task);

    struct Case {
        const char* keys;
        std::function<bool()> done;
    } cases[] = {
        // While the row is open; completing closes it.
        {"Ctrl+O", [&] { return store->tasks().at(task).when == Bucket::someday; }},
        {"Ctrl+K", [&] { return store->tasks().at(task).status == TaskStatus::completed; }},
        {"Ctrl+3", [&] { return state->selection() == SidebarItem::forList(ListKind::upcoming); }},
        {"Ctrl+7", [&] { return state->selection() == SidebarItem::forList(ListKind::trash); }},
        {"Ctrl+2", [&] { return state->selection() == SidebarItem::forList(ListKind::today); }},
        {"Ctrl+F", [&] { return state->findRequest() == 1; }},
        {"Ctrl+N", [&] { return state->quickAddRequest() == 1; }},
    };
    // Each check must be false before its keys and true after; the order matters, since Ctrl+O
    // needs the row still open before Ctrl+K closes it, and Ctrl+2 only changes anything after
    // Ctrl+7 has left Today.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        EXPECT_FALSE(c.done());
        QTest::keySequence(window, QKeySequence(QString::fromUtf8(c.keys)));
        EXPECT_TRUE(AppHarness::waitFor(c.done));
    }
}

// From the keyboard the bar's menus are one row: Right opens the next menu on its first entry,
// made as it opens, and Return picks it.
TEST(MenuBar, RightOpensTheNextMenuOnItsFirstEntry) {
    AppHarness app(AppHarness::memoryEnvironment(offline(), stored));
    QQuickWindow* window = app.openWindow();
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    SceneState* state = stateOf(app, window);
    QObject* file = openMenu(window, "fileMenu");
    ASSERT_NE(file, nullptr);
    // Right from the open File menu opens Go and hides File.
    QTest::keyClick(window, Qt::Key_Right);
    QObject* go = AppHarness::findObject(window, "goMenu");
    ASSERT_TRUE(AppHarness::waitFor([&] { return go->property("opened").toBool(); }));
    EXPECT_FALSE(file->property("visible").toBool());
    QQuickItem* current = nullptr;
    // The entry at Go's current index must be Inbox and must hold active focus.
    QMetaObject::invokeMethod(go, "itemAt", Q_RETURN_ARG(QQuickItem*, current),
                              Q_ARG(int, go->property("currentIndex").toInt()));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->objectName().toStdString(), "goInboxMenuItem");
    EXPECT_TRUE(current->hasActiveFocus());
    // Return picks the focused entry: the selection moves to Inbox and the menu closes.
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(AppHarness::waitFor(
        [&] { return state->selection() == SidebarItem::forList(ListKind::inbox); }));
    EXPECT_TRUE(AppHarness::waitFor([&] { return !go->property("visible").toBool(); }));
}

TEST(MenuBar, WithTheSignInFormShownNothingHappens) {
    AppHarness app(AppHarness::memoryEnvironment(offline()));
    QQuickWindow* window = app.openWindow();
    // Without credentials the window publishes no scene.
    EXPECT_EQ(window->property("scene").value<Scene*>(), nullptr);
    auto* commands = qobject_cast<QuilmCommands*>(
        QQmlProperty::read(menuBarOf(window), "commands").value<QObject*>());
    ASSERT_NE(commands, nullptr);
    // Even a scene without a store, as no main view ever makes one, takes no command.
    auto* scene = new Scene(window);
    commands->setScene(scene);
    SceneState* state = scene->state();
    // Given a bare Scene with no store, the commands report no context.
    EXPECT_FALSE(commands->hasContext());
    for (const char* menu : {"goMenu", "fileMenu"}) {
        QObject* opened = openMenu(window, menu);
        ASSERT_NE(opened, nullptr) << menu;
        ASSERT_TRUE(closeMenu(window, opened));
    }
    // Triggering the actions directly leaves the selection on Today and both request counters at
    // zero.
    for (const char* name : {"goTrashMenuItem", "newToDoMenuItem", "findMenuItem"})
        QMetaObject::invokeMethod(actionOf(AppHarness::findObject(window, name)), "trigger");
    EXPECT_EQ(state->selection(), SidebarItem::forList(ListKind::today));
    EXPECT_EQ(state->quickAddRequest() + state->findRequest(), 0);
}

TEST(MenuBar, Pictures) {
    AppHarness app(AppHarness::memoryEnvironment(offline(), stored));
    QQuickWindow* window = app.openWindow();
    SceneState* state = stateOf(app, window);
    const std::string task = app.session().store()->addTask(TaskDraft("Call Mia")).id;
    // The Theme singleton is fetched from the QML engine by its registered module, version and
    // type name.
    auto* theme = app.app().engine()->singletonInstance<Theme*>(qmlTypeId("Quilm", 1, 0, "Theme"));
    ASSERT_NE(theme, nullptr);
    for (bool dark : {false, true}) {
        // Light with the To-Do menu disabled, dark with a row open.
        theme->setDark(dark);
        state->setExpandedTaskID(dark ? std::optional(task) : std::nullopt);
        for (const char* menu : {"fileMenu", "toDoMenu"}) {
            QObject* popup = AppHarness::findObject(window, menu);
            // The popups are opened and closed through their open and close methods, not by
            // clicking the titles.
            QMetaObject::invokeMethod(popup, "open");
            ASSERT_TRUE(AppHarness::waitFor([&] { return popup->property("opened").toBool(); }));
            // Picture names combine the menu's objectName and the appearance, such as
            // menu-fileMenu-light.
            AppHarness::screenshot(window,
                                   QStringLiteral("menu-%1-%2").arg(menu, dark ? "dark" : "light"));
            QMetaObject::invokeMethod(popup, "close");
            ASSERT_TRUE(AppHarness::waitFor([&] { return !popup->property("visible").toBool(); }));
        }
    }
}

} // namespace
} // namespace quilm::test
