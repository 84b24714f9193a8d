// The main window against a real quilm-server, driven like a user: a project made from the Add
// menu, renamed in its header and given a heading; an area; the project moved into it from its
// context menu; a search; an offline spell with its status strip; the data on the server once
// it is back; and the account deleted through its confirmation.

#include "MainWindowDriver.h"
#include "RunTask.h"
#include "ServerProcess.h"

#include "API/NetworkTransport.h"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace quilm::test {
namespace {

using namespace std::chrono_literals;

template <class Record>
const Record* named(const std::vector<Record>& records, const std::string& title) {
    const auto found = std::find_if(records.begin(), records.end(),
                                    [&](const Record& r) { return r.title == title; });
    return found == records.end() ? nullptr : &*found;
}

TEST(MainWindowFlow, BuildAProjectWorkOfflineAndDeleteTheAccount) {
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.error();
    auto transport = std::make_shared<NetworkTransport>();
    const QUrl base(QString::fromStdString(server.baseURL()));
    const APIResult<SignedIn> account = runTask(
        APIClient::signUp(base, "mia@example.com", "a long password", "UTC", "Setup", transport));
    ASSERT_TRUE(account) << account.error().message();

    SessionEnvironment environment = AppHarness::memoryEnvironment(
        transport, Credentials{base, account->token, account->accountID}, server.baseURL());
    MainWindowDriver ui(std::move(environment));
    ASSERT_NE(ui.window(), nullptr);
    ASSERT_TRUE(ui.item("mainView"));

    // A project from the Add menu, renamed in its header, with a heading.
    ASSERT_TRUE(ui.click("addMenuButton"));
    ASSERT_TRUE(ui.click("addNewProjectItem"));
    ASSERT_TRUE(ui.state().selection());
    const QString projectId = ui.state().selection()->idText();
    ASSERT_TRUE(ui.click("projectNameField"));
    ui.retype("Garage");
    ui.press(Qt::Key_Return);
    EXPECT_EQ(ui.store().projects().at(projectId.toStdString()).title, "Garage");
    ASSERT_TRUE(ui.click("projectOptionsButton"));
    ASSERT_TRUE(ui.click("addHeadingItem"));
    ASSERT_TRUE(ui.item("newHeadingField"));
    ui.type("Shelves");
    ui.press(Qt::Key_Return);
    ASSERT_EQ(ui.store().headingsInProject(projectId.toStdString()).size(), 1u);

    // An area, named in its header; the project goes into it from its context menu.
    ASSERT_TRUE(ui.click("addMenuButton"));
    ASSERT_TRUE(ui.click("addNewAreaItem"));
    const QString areaId = ui.state().selection()->idText();
    ASSERT_TRUE(ui.click("areaNameField"));
    ui.retype("Home");
    ui.press(Qt::Key_Return);
    ASSERT_TRUE(ui.click("sidebarRow:project:" + projectId, Qt::RightButton));
    ASSERT_TRUE(ui.click("moveToAreaMenuItem"));
    ASSERT_TRUE(ui.click("moveToArea:" + areaId));
    EXPECT_EQ(ui.store().projects().at(projectId.toStdString()).areaId, areaId.toStdString());

    // Search finds it; its button opens it.
    ASSERT_TRUE(ui.click("searchField"));
    ui.type("gara");
    ASSERT_TRUE(ui.click("projectButton:" + projectId));
    EXPECT_EQ(ui.state().selection(), SidebarItem::forProject(projectId.toStdString()));
    ASSERT_TRUE(AppHarness::waitFor([&] { return ui.store().outbox().empty(); }))
        << "everything so far reached the server";

    // Offline: the strip says so and counts what waits.
    ASSERT_TRUE(server.stop());
    ASSERT_TRUE(ui.click("projectNotesField"));
    ui.type("Paint the floor");
    ui.press(Qt::Key_Return);
    ASSERT_TRUE(ui.click("addMenuButton"));
    ASSERT_TRUE(ui.click("addNewAreaItem"));
    const auto stripText = [&] {
        QQuickItem* strip = ui.find("syncStatusText");
        return strip && strip->isVisible() ? strip->property("text").toString() : QString();
    };
    ASSERT_TRUE(AppHarness::waitFor([&] { return stripText() == "Offline \u00b7 2 unsent"; }))
        << stripText().toStdString();

    // Back online: Sync Now sends it all and the strip goes.
    ASSERT_TRUE(server.restart()) << server.error();
    ASSERT_TRUE(ui.click("accountMenuButton"));
    ASSERT_TRUE(ui.click("syncNowItem"));
    ASSERT_TRUE(AppHarness::waitFor([&] { return ui.store().outbox().empty(); }));
    EXPECT_TRUE(AppHarness::waitFor([&] { return stripText().isEmpty(); }));

    const APIClient check(base, account->token, transport);
    const APIResult<SyncResponse> onServer = runTask(check.sync(0));
    ASSERT_TRUE(onServer) << onServer.error().message();
    const Project* garage = named(onServer->projects, "Garage");
    ASSERT_TRUE(garage);
    EXPECT_EQ(garage->id, projectId.toStdString());
    EXPECT_EQ(garage->areaId, areaId.toStdString());
    EXPECT_EQ(garage->notes, "Paint the floor");
    ASSERT_TRUE(named(onServer->headings, "Shelves"));
    EXPECT_EQ(named(onServer->headings, "Shelves")->projectId, projectId.toStdString());
    ASSERT_TRUE(named(onServer->areas, "Home"));
    EXPECT_TRUE(named(onServer->areas, "New Area"));

    // The account goes through its confirmation, and the window returns to the sign-in form.
    ASSERT_TRUE(ui.click("accountMenuButton"));
    ASSERT_TRUE(ui.click("deleteAccountItem"));
    ASSERT_TRUE(ui.click("deleteAccountDialogAction"));
    ASSERT_TRUE(AppHarness::waitFor([&] { return ui.find("signInView") != nullptr; }, 15s));
    EXPECT_FALSE(ui.app().session().isSignedIn());
    const APIResult<Account> gone = runTask(check.me());
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().status(), 401);
}

} // namespace
} // namespace quilm::test
