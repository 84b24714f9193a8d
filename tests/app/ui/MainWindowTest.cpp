// The main window on the real QML, offscreen: the split view on Today, search and Find…, the
// sidebar's rows, menus and strip, and the list headers, driven by clicks and typing.
#include "MainWindowDriver.h"
#include "ScriptedTransport.h"

#include "scene/SceneState.h"

#include <QColor>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

using namespace std::chrono_literals;

// Answers the pulls and the account's e-mail; the writes wait for ever, so the sync state
// stays quiet and nothing of the seeded account changes behind the test's back.
std::shared_ptr<ScriptedTransport> quietServer(bool knowsEmail = true) {
    auto transport = std::make_shared<ScriptedTransport>();
    // knowsEmail is captured by value, so each transport keeps its own choice; with it false the
    // /v1/me request falls through to the hang and the e-mail never arrives.
    transport->setHandler([knowsEmail](const HTTPRequest& request) {
        const QString path = request.url.path();
        if (request.method == "GET" && path == "/v1/sync")
            return ScriptedTransport::json(
                200, R"({"rev":1,"full":false,"tasks":[],"projects":[],"areas":[],"headings":[]})");
        if (request.method == "GET" && path == "/v1/me" && knowsEmail)
            return ScriptedTransport::json(
                200, R"({"id":"acct","email":"ann@example.com","timezone":"UTC",)"
                     R"("today":"2025-03-04","emailVerified":true})");
        return ScriptedTransport::fault(ScriptedTransport::Fault::hang);
    });
    return transport;
}

// Each test builds a fresh driver on the realistic account with the quiet server, held as a member
// so the window lives for the whole test.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindowDriver ui{MainWindowDriver::realisticAccount(), quietServer()};

    // Reads any property as a string; when no item is found it yields "<missing>", so a failed
    // comparison prints that instead of dereferencing null.
    QString text(const QString& objectName, const char* property = "text") {
        QQuickItem* found = ui.item(objectName);
        return found ? found->property(property).toString() : QString("<missing>");
    }
    // Uses find, so an absent item simply counts as not shown, the same as one that is present but
    // hidden.
    bool shows(const QString& objectName) {
        QQuickItem* found = ui.find(objectName);
        return found && found->isVisible();
    }
};

TEST_F(MainWindowTest, OpensOnTodayAndPublishesItsStateToTheWindow) {
    ASSERT_NE(ui.window(), nullptr);
    EXPECT_EQ(ui.state().selection(), SidebarItem::forList(ListKind::today));
    EXPECT_EQ(text("headerTitle", "title"), "Today");
    EXPECT_EQ(ui.scene().store(), &ui.store());

    // With nothing selected the placeholder must show and the list header go away; the header's
    // removal is polled rather than checked once.
    ui.state().clearSelection();
    EXPECT_TRUE(shows("pickAList"));
    EXPECT_TRUE(AppHarness::waitFor([&] { return ui.find("listHeader") == nullptr; }));

    ASSERT_TRUE(ui.click("sidebarRow:list:inbox"));
    EXPECT_EQ(ui.state().selection(), SidebarItem::forList(ListKind::inbox));
    EXPECT_EQ(text("headerTitle", "title"), "Inbox");
}

// Every visible item under `item` whose text is `wanted`.
int visibleTexts(QQuickItem* item, const QString& wanted) {
    // A hidden item hides its whole subtree, so the recursion stops there; a null item also counts
    // zero.
    if (!item || !item->isVisible())
        return 0;
    // Counts the item itself and then adds each child's count; an item with no text property reads
    // as an empty string and never matches.
    int found = item->property("text").toString() == wanted ? 1 : 0;
    for (QQuickItem* child : item->childItems())
        found += visibleTexts(child, wanted);
    return found;
}

TEST_F(MainWindowTest, TheSidebarTitlesItsProjectsAndTags) {
    ASSERT_TRUE(ui.item("sidebarRow:list:inbox"));
    for (const char* title : {"Projects", "Tags"}) {
        SCOPED_TRACE(title);
        // Exactly one visible match for each title, so a duplicated section header fails as surely
        // as a missing one.
        EXPECT_TRUE(AppHarness::waitFor(
            [&] { return visibleTexts(ui.window()->contentItem(), title) == 1; }));
    }
}

TEST_F(MainWindowTest, EachWindowKeepsItsOwnSelectionAndSearch) {
    // A second window on the same app shares the store but must get its own SceneState, which
    // starts on Today.
    QQuickWindow* second = ui.app().openWindow();
    ASSERT_NE(second, nullptr);
    auto* otherScene = second->property("scene").value<Scene*>();
    ASSERT_NE(otherScene, nullptr);
    EXPECT_EQ(otherScene->store(), &ui.store());
    SceneState* other = otherScene->state();
    ASSERT_NE(other, &ui.state());
    EXPECT_EQ(other->selection(), SidebarItem::forList(ListKind::today));

    ASSERT_TRUE(ui.click("sidebarRow:list:someday"));
    ui.state().setSearchText("tiles");
    EXPECT_EQ(other->selection(), SidebarItem::forList(ListKind::today));
    EXPECT_EQ(other->searchText(), "");
    // Deleting the second window must leave the first window's selection as it was.
    delete second;
    EXPECT_EQ(ui.state().selection(), SidebarItem::forList(ListKind::someday));
}

TEST_F(MainWindowTest, SearchReplacesTheListAndAProjectButtonLeavesIt) {
    ASSERT_TRUE(ui.click("searchField"));
    ui.type("kitchen");
    EXPECT_EQ(ui.state().searchText(), "kitchen");
    EXPECT_EQ(ui.state().selection(), SidebarItem::forList(ListKind::today));
    ASSERT_TRUE(ui.item("searchHeader"));
    // A project button in the search results selects that project and clears the search field.
    ASSERT_TRUE(ui.click("projectButton:kitchen"));
    EXPECT_EQ(ui.state().selection(), SidebarItem::forProject("kitchen"));
    EXPECT_EQ(text("searchField"), "");
    EXPECT_EQ(text("projectNameField"), "Kitchen renovation");

    // Spaces alone are no search.
    ui.state().setSearchText("   ");
    // Whitespace-only text must not switch the current item to search; the project header stays.
    EXPECT_FALSE(ui.state().currentItem() == SidebarItem::forSearch());
    EXPECT_TRUE(ui.item("projectHeader"));
}

// An open row that the list makes again (here: it shows in the results of the search being
// typed) must not take the keyboard: the rest of the search would land in its title.
TEST_F(MainWindowTest, AnOpenRowShownAgainLeavesTheKeyboardWhereItIs) {
    ASSERT_TRUE(ui.click("taskRow-tiles"));
    ASSERT_EQ(ui.state().expandedTaskID(), std::optional<std::string>("tiles"));
    ASSERT_TRUE(ui.click("searchField"));
    ui.type("tiles");
    EXPECT_EQ(ui.state().searchText(), "tiles");
    // The search field keeps focus even though the open row is rebuilt as a search result.
    EXPECT_TRUE(ui.item("searchField")->hasActiveFocus());
    // Closing the row commits what its title field holds.
    ui.state().setExpandedTaskID(std::nullopt);
    // The store still has the original title, so none of the typed search text reached the row's
    // title field.
    EXPECT_EQ(ui.store().tasks().at("tiles").title, "Order tiles");
}

TEST_F(MainWindowTest, FindFocusesTheSearchFieldEveryTime) {
    QQuickItem* field = ui.item("searchField");
    ASSERT_TRUE(field);
    // Two rounds show that Find moves focus back to the field each time, after focus was moved to
    // the sidebar list.
    for (int i = 0; i < 2; ++i) {
        ui.click("sidebarRow:list:inbox");
        ui.item("sidebarList")->forceActiveFocus();
        EXPECT_FALSE(field->hasActiveFocus());
        ui.state().requestFind();
        EXPECT_TRUE(field->hasActiveFocus()) << "use " << i;
    }
}

TEST_F(MainWindowTest, SidebarShowsSectionsBadgesAndTheAccount) {
    QQuickItem* inbox = ui.item("sidebarRow:list:inbox");
    ASSERT_TRUE(inbox);
    QQuickItem* badge = inbox->findChild<QQuickItem*>("badge");
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->isVisible());
    // The inbox badge shows the realistic account's inbox count as text.
    EXPECT_EQ(badge->property("text").toString(), "2");
    QQuickItem* upcomingBadge =
        ui.item("sidebarRow:list:upcoming")->findChild<QQuickItem*>("badge");
    EXPECT_FALSE(upcomingBadge->isVisible());
    for (const char* row : {"sidebarRow:project:italian", "sidebarRow:area:home",
                            "sidebarRow:project:kitchen", "sidebarRow:tag:errand"})
        EXPECT_TRUE(ui.item(row)) << row;

    // Waits until the session has the e-mail from /v1/me, so the account menu's email line has
    // text when it opens.
    ASSERT_TRUE(AppHarness::waitFor([&] { return !ui.app().session().emailText().isEmpty(); }));
    ASSERT_TRUE(ui.click("accountMenuButton"));
    EXPECT_EQ(text("accountEmail"), "ann@example.com");
    for (const char* entry : {"syncNowItem", "devicesItem", "signOutItem", "deleteAccountItem",
                              "supportLink", "privacyLink", "termsLink", "versionLabel"})
        EXPECT_TRUE(ui.item(entry)) << entry;
    // Entries that open a sheet or dialog end their title in an ellipsis character.
    EXPECT_EQ(text("devicesItem"), "Devices\u2026");
    EXPECT_EQ(text("deleteAccountItem"), "Delete Account\u2026");
    ASSERT_TRUE(ui.click("devicesItem"));
    EXPECT_TRUE(AppHarness::waitFor([&] {
        QObject* sheet = AppHarness::findObject(ui.window(), "devicesSheet");
        return sheet && sheet->property("opened").toBool();
    }));
}

// quietServer(false) leaves /v1/me hanging: the email item exists in the menu but stays invisible.
TEST(MainWindowAccount, NoEmailLineUntilTheAddressIsKnown) {
    MainWindowDriver ui(MainWindowDriver::realisticAccount(), quietServer(false));
    ASSERT_TRUE(ui.click("accountMenuButton"));
    ASSERT_TRUE(ui.item("signOutItem"));
    QQuickItem* email = ui.find("accountEmail");
    ASSERT_TRUE(email);
    EXPECT_FALSE(email->isVisible());
}

TEST_F(MainWindowTest, NewProjectFromTheAddMenuIsRenamedInItsHeader) {
    // Search text set first shows that making a new project clears the search.
    ui.state().setSearchText("tiles");
    ASSERT_TRUE(ui.click("addMenuButton"));
    ASSERT_TRUE(ui.click("addNewProjectItem"));
    ASSERT_TRUE(ui.state().selection());
    // The new project becomes the selection; the selection's value is its id, used to look it up
    // in the store.
    const std::string id = ui.state().selection()->value();
    EXPECT_EQ(ui.store().projects().at(id).title, "New Project");
    EXPECT_EQ(ui.state().searchText(), "");
    EXPECT_EQ(text("sidebarRow:project:" + QString::fromStdString(id), "title"), "New Project");

    // Counts queued writes before editing, so each commit shows up as exactly one more outbox
    // entry.
    const std::size_t writes = ui.store().outbox().size();
    ASSERT_TRUE(ui.click("projectNameField"));
    ui.retype("Bathroom");
    // Retyping alone changes nothing in the store; Return commits the name as a single write.
    EXPECT_EQ(ui.store().projects().at(id).title, "New Project") << "not per keystroke";
    ui.press(Qt::Key_Return);
    EXPECT_EQ(ui.store().projects().at(id).title, "Bathroom");
    EXPECT_EQ(ui.store().outbox().size(), writes + 1);

    // Notes are written when the header goes away.
    ASSERT_TRUE(ui.click("projectNotesField"));
    ui.type("Tiles first");
    // Leaving for Inbox removes the project header, which commits the notes; the store is polled
    // for the change and the outbox grows by one more write.
    ASSERT_TRUE(ui.click("sidebarRow:list:inbox"));
    ASSERT_TRUE(
        AppHarness::waitFor([&] { return ui.store().projects().at(id).notes == "Tiles first"; }));
    EXPECT_EQ(ui.store().outbox().size(), writes + 2);
}

TEST_F(MainWindowTest, ProjectOptionsAddAHeadingAndCompleteTheProject) {
    ui.state().show(SidebarItem::forProject("kitchen"));
    QQuickItem* deadline = ui.item("deadlineText");
    ASSERT_TRUE(deadline);
    // The kitchen project's deadline has passed in the realistic account; the text's colour is
    // compared as an exact RGB value.
    EXPECT_EQ(deadline->property("text").toString(), "2 days overdue");
    EXPECT_EQ(deadline->property("color").value<QColor>(), QColor(0xF26B4E)) << "coral";
    ui.state().show(SidebarItem::forProject("q2plan"));
    // A project with a later deadline shows the remaining days in a different colour; polled
    // because the header changes after the switch.
    ASSERT_TRUE(AppHarness::waitFor([&] {
        QQuickItem* later = ui.find("deadlineText");
        return later && later->property("text").toString() == "10 days left";
    }));
    EXPECT_EQ(ui.find("deadlineText")->property("color").value<QColor>(), QColor(0x6F6A61))
        << "muted";
    // Back on the kitchen project, waits until its header shows its own name before using the
    // options menu.
    ui.state().show(SidebarItem::forProject("kitchen"));
    ASSERT_TRUE(AppHarness::waitFor([&] {
        return ui.find("projectNameField")->property("text").toString() == "Kitchen renovation";
    }));
    ASSERT_TRUE(ui.click("projectOptionsButton"));
    ASSERT_TRUE(ui.click("addHeadingItem"));
    ASSERT_TRUE(ui.item("newHeadingField"));
    ui.type("Painting");
    ui.press(Qt::Key_Return);
    EXPECT_FALSE(shows("newHeadingField"));
    const auto headings = ui.store().headingsInProject("kitchen");
    // The new heading joins the project's existing ones and comes last, giving three in all.
    ASSERT_EQ(headings.size(), 3u);
    EXPECT_EQ(headings.back().title, "Painting");

    ASSERT_TRUE(ui.click("projectOptionsButton"));
    ASSERT_TRUE(ui.click("completeProjectItem"));
    // Completing the project being shown sends the window back to Today and drops the project's
    // row from the sidebar.
    EXPECT_EQ(ui.state().selection(), SidebarItem::forList(ListKind::today));
    EXPECT_EQ(ui.store().projects().at("kitchen").status, TaskStatus::completed);
    EXPECT_TRUE(
        AppHarness::waitFor([&] { return ui.find("sidebarRow:project:kitchen") == nullptr; }));
}

TEST_F(MainWindowTest, ProjectMenusCompleteAndCancel) {
    struct Case {
        const char* project;
        bool fromHeader; // the header's options menu, else the sidebar row's context menu
        const char* item;
        TaskStatus status;
    } cases[] = {
        {"italian", false, "projectCompleteItem", TaskStatus::completed},
        {"taxes", false, "projectCancelItem", TaskStatus::canceled},
        {"garden", true, "cancelProjectItem", TaskStatus::canceled},
    };
    // Each case opens its menu either from the selected project's header or by right-clicking its
    // sidebar row, picks the entry, and expects the status change and the row's removal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const QString row = QStringLiteral("sidebarRow:project:") + c.project;
        if (c.fromHeader) {
            ASSERT_TRUE(ui.click(row));
            ASSERT_TRUE(ui.click("projectOptionsButton"));
        } else {
            ASSERT_TRUE(ui.click(row, Qt::RightButton));
        }
        ASSERT_TRUE(ui.click(c.item));
        EXPECT_EQ(ui.store().projects().at(c.project).status, c.status);
        EXPECT_TRUE(AppHarness::waitFor([&] { return ui.find(row) == nullptr; }));
    }
}

TEST_F(MainWindowTest, ContextMenusMoveProjectsAndDeleteAreas) {
    ASSERT_TRUE(ui.click("sidebarRow:project:italian", Qt::RightButton));
    ASSERT_TRUE(ui.click("moveToAreaMenuItem"));
    ASSERT_TRUE(ui.click("moveToArea:work"));
    EXPECT_EQ(ui.store().projects().at("italian").areaId, "work");
    EXPECT_TRUE(AppHarness::waitFor([&] {
        QQuickItem* row = ui.find("sidebarRow:project:italian");
        QQuickItem* work = ui.find("sidebarRow:area:work");
        // Compares vertical positions: the project row now sits below the Work area row, listed
        // under its new area.
        return row && work && row->y() > work->y();
    })) << "the project moved under its new area";

    // Selects the area first, so deleting it while it is shown can be checked to return the window
    // to Today.
    ASSERT_TRUE(ui.click("sidebarRow:area:home"));
    ASSERT_TRUE(ui.item("areaHeader"));
    ASSERT_TRUE(ui.click("sidebarRow:area:home", Qt::RightButton));
    ASSERT_TRUE(ui.click("deleteAreaItem"));
    EXPECT_EQ(ui.state().selection(), SidebarItem::forList(ListKind::today));
    // The deleted area stays in the map with deletedAt set, and the kitchen project no longer has
    // an area.
    EXPECT_TRUE(ui.store().areas().at("home").deletedAt);
    EXPECT_FALSE(ui.store().projects().at("kitchen").areaId);
}

TEST_F(MainWindowTest, LogbookAndTrashHeaders) {
    ui.state().show(SidebarItem::forList(ListKind::logbook));
    // The Logbook header's sentence and its flower count both come from the realistic account's
    // completed tasks.
    EXPECT_EQ(text("bloomedText"), "3 bloomed this week");
    EXPECT_EQ(ui.item("bloomedFlowers")->property("count").toInt(), 3);

    ui.state().show(SidebarItem::forList(ListKind::trash));
    QQuickItem* empty = ui.item("emptyTrashButton");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEnabled());
    // The button only asks for confirmation; the store is emptied by the dialog's action.
    ASSERT_TRUE(ui.click("emptyTrashButton"));
    EXPECT_EQ(text("emptyTrashDialogMessage"), "This cannot be undone.");
    ASSERT_TRUE(ui.click("emptyTrashDialogAction"));
    EXPECT_TRUE(ui.store().trashIsEmpty());
    // The same button item, kept from before, turns disabled once there is nothing left to empty.
    EXPECT_TRUE(AppHarness::waitFor([&] { return !empty->isEnabled(); }));
}

TEST(MainWindowStrip, OfflineShowsTheUnsentCount) {
    auto transport = std::make_shared<ScriptedTransport>();
    // Every request fails with a transport error, so the store settles into the offline sync
    // state.
    transport->setHandler([](const HTTPRequest&) {
        return ScriptedTransport::fault(ScriptedTransport::Fault::transportError);
    });
    MainWindowDriver ui(MainWindowDriver::realisticAccount(), transport);
    EXPECT_TRUE(
        AppHarness::waitFor([&] { return ui.store().syncState() == SyncState::offline(); }));
    // Two local writes that no server can take; the strip must report them as two unsent, joined
    // to "Offline" by a middle dot.
    ui.store().addArea("Errands");
    ui.store().addArea("Hobbies");
    ASSERT_TRUE(AppHarness::waitFor([&] {
        QQuickItem* strip = ui.find("syncStatusText");
        return strip && strip->isVisible() &&
               strip->property("text").toString() == "Offline \u00b7 2 unsent";
    })) << ui.item("syncStatusText")->property("text").toString().toStdString();
    ui.screenshot("main-offline-strip");
}

TEST(MainWindowAccount, AFailedDeletionSaysWhyAndKeepsTheAccount) {
    // Starts from quietServer but replaces its handler, so here the sync and /v1/me requests hang
    // too.
    auto transport = quietServer();
    int deletes = 0;
    transport->setHandler([&deletes](const HTTPRequest& request) {
        if (request.method == "DELETE" && request.url.path() == "/v1/me") {
            // deletes counts the DELETE requests: the first gets a 500 carrying the server's
            // message, the second a 204.
            ++deletes;
            return deletes == 1 ? ScriptedTransport::json(
                                      500, R"({"error":{"code":"internal","message":"Disk full"}})")
                                : ScriptedTransport::reply(204);
        }
        return ScriptedTransport::fault(ScriptedTransport::Fault::hang);
    });
    MainWindowDriver ui(MainWindowDriver::realisticAccount(), transport);
    // Two rounds through the same menu and dialog: the first fails, shows the server's message and
    // keeps the session signed in; the second succeeds, and the break skips the failure checks.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_TRUE(ui.click("accountMenuButton"));
        ASSERT_TRUE(ui.click("deleteAccountItem"));
        EXPECT_EQ(ui.item("deleteAccountDialogMessage")->property("text").toString(),
                  "Every task, project and area goes with it. This can't be undone.");
        ASSERT_TRUE(ui.click("deleteAccountDialogAction"));
        if (attempt == 1)
            break;
        QQuickItem* problem = ui.item("deleteProblemAlertMessage");
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->property("text").toString(), "Disk full");
        EXPECT_TRUE(ui.app().session().isSignedIn());
        ASSERT_TRUE(ui.click("deleteProblemAlertAction"));
    }
    // After the successful delete the session signs out and the sign-in view takes the window.
    EXPECT_TRUE(AppHarness::waitFor([&] { return !ui.app().session().isSignedIn(); }));
    EXPECT_TRUE(ui.item("signInView"));
}

} // namespace
} // namespace quilm::test

namespace quilm::test {
namespace {

// The parameter chooses the appearance: false gives light pictures, true dark.
class MainWindowPictures : public ::testing::TestWithParam<bool> {};

// Light and dark pictures of a realistic account, in build/screenshots.
TEST_P(MainWindowPictures, TodayAndAProject) {
    const bool dark = GetParam();
    // Appearance and locale are set before the driver is made, so the window comes up in that
    // appearance with US English text on any machine.
    qputenv("QUILM_APPEARANCE", dark ? "dark" : "light");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    {
        MainWindowDriver ui(MainWindowDriver::realisticAccount(), quietServer());
        const QString suffix = dark ? "-dark" : "-light";
        ASSERT_TRUE(ui.item("headerTitle"));
        ui.screenshot("main-today" + suffix);
        ui.state().show(SidebarItem::forProject("kitchen"));
        ASSERT_TRUE(ui.item("projectNameField"));
        ui.screenshot("main-project" + suffix);
        ui.state().show(SidebarItem::forArea("home"));
        ASSERT_TRUE(ui.item("areaNameField"));
        ui.screenshot("main-area" + suffix);
        ui.state().show(SidebarItem::forList(ListKind::logbook));
        ASSERT_TRUE(ui.item("bloomedText"));
        ui.screenshot("main-logbook" + suffix);
        // Search text entered with the Logbook shown replaces the list with the search results.
        ui.state().setSearchText("kitchen");
        ASSERT_TRUE(ui.item("searchHeader"));
        ui.screenshot("main-search" + suffix);
        ui.state().show(SidebarItem::forProject("kitchen"));
        ui.click("accountMenuButton");
        ASSERT_TRUE(ui.item("signOutItem"));
        ui.screenshot("main-account-menu" + suffix);
    }
    QLocale::setDefault(QLocale::c());
    qunsetenv("QUILM_APPEARANCE");
}

INSTANTIATE_TEST_SUITE_P(Appearance, MainWindowPictures, ::testing::Values(false, true));

} // namespace
} // namespace quilm::test
