// The list pane against a real quilm-server, as a new user works: quick add in the Inbox, Today,
// a project and a tag; edit a task's title, notes, steps, tags, When and deadline; drag tasks
// onto Someday and a project; reorder two; complete one and find it blooming in the Logbook;
// trash one and put it back; empty the Trash. A second client of the account ends equal to the
// server, and so does the app.

#include "ListPaneFixture.h"
#include "RunTask.h"
#include "ServerProcess.h"
#include "SyncTestClient.h"

#include "API/NetworkTransport.h"

namespace quilm::test {
namespace {

constexpr char email[] = "lena@example.com";
constexpr char password[] = "correct horse";

class ListPaneServer : public ListPane {
protected:
    SessionEnvironment environment() override {
        EXPECT_TRUE(server.start()) << server.error();
        // The account is made by another device; the app signs in with its own token.
        second = SyncTestClient::signIn(serverURL(server), email, password, true);
        APIClient::Entry entry{email, password, false, "UTC", "Linux"};
        auto signedIn = runTask(APIClient::enter(entry, serverURL(server), transport));
        EXPECT_TRUE(signedIn) << signedIn.error().message();
        return AppHarness::memoryEnvironment(
            transport, Credentials{serverURL(server), signedIn->token, signedIn->accountID},
            server.baseURL());
    }

    bool synced() {
        return waitFor([&] {
            return store()->outbox().empty() && !store()->isSyncing() &&
                   store()->syncState() == SyncState::idle();
        });
    }
    void open(const QString& sidebarKey) {
        click(waitForItem("sidebarRow:" + sidebarKey));
        QTest::qWait(50);
    }
    void quickAdd(const QString& title) {
        click(waitForItem("quickAddField"));
        type(title);
        key(Qt::Key_Return);
    }
    std::string idOf(const std::string& title) {
        for (const auto& [id, task] : store()->tasks())
            if (task.title == title)
                return id;
        ADD_FAILURE() << "no task " << title;
        return {};
    }
    QString name(const char* prefix, const std::string& id) {
        return prefix + QString::fromStdString(id);
    }

    ServerProcess server;
    std::shared_ptr<HTTPTransport> transport = std::make_shared<NetworkTransport>();
    std::unique_ptr<SyncTestClient> second;
};

TEST_F(ListPaneServer, ANewUsersDay) {
    ASSERT_TRUE(second);

    // Quick add in the Inbox, Today and a new project.
    open("list:inbox");
    quickAdd("Buy milk");
    quickAdd("Pay rent");
    open("list:today");
    quickAdd("Call mum");
    click(waitForItem("addMenuButton"));
    click(waitForItem("addNewProjectItem"));
    ASSERT_TRUE(waitFor([&] { return !store()->activeProjects().empty(); }));
    const std::string project = store()->activeProjects().front().id;
    quickAdd("Plant tomatoes");
    EXPECT_EQ(task(idOf("Plant tomatoes")).projectId, project);
    EXPECT_EQ(task(idOf("Call mum")).scheduledFor, store()->today());

    // Edit the Today task: title, notes, a step, tags, a day for When and a deadline.
    open("list:today");
    const std::string call = idOf("Call mum");
    click(waitForItem(name("taskTitle-", call)));
    QQuickItem* title = waitForItem("taskEditorTitle");
    ASSERT_NE(title, nullptr);
    key(Qt::Key_End);
    type(" and dad");
    click(waitForItem("taskEditorNotes"));
    type("Sunday after lunch");
    click(waitForItem("taskEditorNewStep"));
    type("Find the number");
    key(Qt::Key_Return);
    click(waitForItem("taskEditorTags"));
    type("family, phone");
    key(Qt::Key_Return);
    click(waitForItem("deadlineMenuButton"));
    click(waitForItem("deadline-Pick"));
    click(waitForItem("dayPickerSet"));
    click(waitForItem("taskEditorTitle"));
    key(Qt::Key_Escape);
    const QuilmTask& edited = task(call);
    EXPECT_EQ(edited.title, "Call mum and dad");
    EXPECT_EQ(edited.notes, "Sunday after lunch");
    ASSERT_EQ(edited.checklist.size(), 1u);
    EXPECT_EQ(edited.checklist[0].title, "Find the number");
    EXPECT_EQ(edited.tags, (std::vector<std::string>{"family", "phone"}));
    EXPECT_EQ(edited.deadline, store()->today());
    click(waitForItem(name("taskTitle-", call)));
    click(waitForItem("whenMenuButton"));
    click(waitForItem("when-Tomorrow"));
    key(Qt::Key_Escape);
    EXPECT_EQ(task(call).scheduledFor, store()->today().adding(1));
    ASSERT_TRUE(synced());

    // Quick add under the tag, which files the task in the Inbox with that tag.
    open("tag:family");
    quickAdd("Birthday card for Ana");
    EXPECT_EQ(task(idOf("Birthday card for Ana")).tags, std::vector<std::string>{"family"});

    // Reorder the two first Inbox tasks, then drag them onto Someday and onto the project.
    open("list:inbox");
    const std::string milk = idOf("Buy milk");
    const std::string rent = idOf("Pay rent");
    const bool milkFirst = task(milk).position < task(rent).position;
    const std::string top = milkFirst ? milk : rent;
    const std::string below = milkFirst ? rent : milk;
    QQuickItem* belowRow = waitForItem(name("taskRow-", below));
    ASSERT_NE(belowRow, nullptr);
    drag(centre(waitForItem(name("grip-", top))),
         belowRow->mapToScene(QPointF(belowRow->width() / 2, belowRow->height() - 3)).toPoint());
    EXPECT_GT(task(top).position, task(below).position);
    drag(centre(waitForItem(name("grip-", milk))), centre(waitForItem("sidebarRow:list:someday")));
    EXPECT_EQ(task(milk).when, Bucket::someday);
    drag(centre(waitForItem(name("grip-", rent))),
         centre(waitForItem("sidebarRow:project:" + QString::fromStdString(project))));
    EXPECT_EQ(task(rent).projectId, project);
    ASSERT_TRUE(synced());

    // Complete one and find it in the Logbook with its flower.
    open("project:" + QString::fromStdString(project));
    const std::string tomatoes = idOf("Plant tomatoes");
    click(waitForItem(name("checkbox-", tomatoes)));
    EXPECT_EQ(task(tomatoes).status, TaskStatus::completed);
    open("list:logbook");
    EXPECT_NE(waitForItem(name("taskRow-", tomatoes)), nullptr);
    QQuickItem* flowers = waitForItem("bloomedFlowers");
    ASSERT_NE(flowers, nullptr);
    EXPECT_EQ(flowers->property("count").toInt(), 1);

    // Trash one with a swipe and put it back from the Trash; then trash it again and empty.
    open("list:inbox");
    const std::string card = idOf("Birthday card for Ana");
    QQuickItem* cardRow = waitForItem(name("taskRow-", card));
    ASSERT_NE(cardRow, nullptr);
    const QPoint from =
        cardRow->mapToScene(QPointF(cardRow->width() - 60, cardRow->height() / 2)).toPoint();
    drag(from, from - QPoint(260, 0));
    QTest::qWait(300);
    click(waitForItem("swipe-Delete"));
    EXPECT_TRUE(task(card).deletedAt);
    open("list:trash");
    click(waitForItem(name("taskTitle-", card)), Qt::RightButton);
    click(waitForItem("taskMenu-Put Back"));
    EXPECT_FALSE(task(card).deletedAt);
    ASSERT_TRUE(synced());
    store()->trashTask(card);
    click(waitForItem("emptyTrashButton"));
    click(waitForItem("emptyTrashDialogAction"));
    EXPECT_TRUE(waitFor([&] { return !store()->tasks().contains(card); }));
    ASSERT_TRUE(synced());

    // The other device and the app both hold what the server holds.
    EXPECT_EQ(second->sync(), SyncState::idle());
    const SyncResponse onServer = serverFullPull(second->api());
    EXPECT_TRUE(holdsRecordsOf(second->store(), onServer));
    EXPECT_TRUE(holdsRecordsOf(*store(), onServer));
    EXPECT_EQ(second->store().tasks().size(), 4u) << "milk, rent, the call and the tomatoes";
}

} // namespace
} // namespace quilm::test
