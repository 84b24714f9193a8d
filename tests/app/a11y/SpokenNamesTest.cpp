// What a screen reader hears over AT-SPI, read by a client in its own process on the window's
// accessibility bus: the sign-in form, the sidebar, the rows and the open editor speak words;
// the password field is a password field whose text is only its mask, also in the notices sent
// while typing; Tab brings the sidebar, the search field, a task row and the editor into focus
// as the reader sees it.
#include "SpokenNames.h"
#include "AppHarness.h"
#include "AtSpiClient.h"
#include "MainWindowDriver.h"
#include "ScriptedServer.h"
#include "ScriptedTransport.h"
#include "ViewDriver.h"

#include "app/PasswordAccessibility.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

// One object as the reader read it.
struct Heard {
    QString role;
    QString name;
    QStringList states;
    QString text;
};

std::vector<Heard> listen() {
    std::vector<Heard> heard;
    const auto lines = AtSpiClient::describe();
    if (!lines)
        return heard;
    for (const QString& line : *lines) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() < 5)
            continue;
        heard.push_back(
            {fields[1], fields[2], fields[3].split(u',', Qt::SkipEmptyParts), fields[4]});
    }
    return heard;
}

const Heard* find(const std::vector<Heard>& heard, const QString& role, const QString& name) {
    for (const auto& object : heard)
        if (object.role == role && object.name == name)
            return &object;
    return nullptr;
}

// The object with the keyboard: the deepest focused one, since the lists and the editor that hold
// it are focused too.
const Heard* focused(const std::vector<Heard>& heard) {
    const Heard* found = nullptr;
    for (const auto& object : heard)
        if (object.states.contains("focused"))
            found = &object;
    return found;
}

void expectWords(const std::vector<Heard>& heard) {
    ASSERT_FALSE(heard.empty()) << "the reader heard nothing";
    // The application itself is named after the test program.
    for (const auto& object : heard)
        EXPECT_TRUE(object.role == "application" || !looksLikeID(object.name))
            << object.role.toStdString() << " is named \"" << object.name.toStdString() << "\"";
}

class SpokenOverAtSpi : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(AtSpiClient::bridgeExpected()) << "run under tests/app/a11y/with-atspi.sh";
        qputenv("QUILM_REDUCE_MOTION", "1");
    }
    void TearDown() override { qunsetenv("QUILM_REDUCE_MOTION"); }
};

TEST_F(SpokenOverAtSpi, TheSignInFormSpeaksWordsAndItsPasswordIsMasked) {
    ScriptedServer server;
    AppHarness app(server.environment);
    QQuickWindow* window = app.openWindow();
    ASSERT_NE(window, nullptr);
    ViewDriver ui(window);
    ASSERT_TRUE(ui.waitShows("submit"));

    ASSERT_TRUE(ui.type("email", "ann@example.com"));
    ASSERT_TRUE(ui.type("password", "swordfish-secret"));

    const auto heard = listen();
    expectWords(heard);
    EXPECT_TRUE(find(heard, "text", "Email"));
    EXPECT_TRUE(find(heard, "push button", "Continue"));
    EXPECT_TRUE(find(heard, "push button", "Forgot password?"));
    const Heard* password = find(heard, "password text", "Password");
    ASSERT_TRUE(password) << "no password field named Password";
    EXPECT_FALSE(password->text.contains("swordf")) << password->text.toStdString();
    EXPECT_EQ(password->text.size(), QString("swordfish-secret").size());
}

// Qt 6.4's text inputs send no text notices while typing, only caret moves; a notice that does
// carry a password input's text goes to the reader masked, and other inputs' go unchanged.
TEST_F(SpokenOverAtSpi, TextNoticesOfAPasswordFieldCarryItsMask) {
    ScriptedServer server;
    AppHarness app(server.environment);
    QQuickWindow* window = app.openWindow();
    ASSERT_NE(window, nullptr);
    ViewDriver ui(window);
    ASSERT_TRUE(ui.waitShows("password"));
    ASSERT_TRUE(QAccessible::isActive());

    static QStringList delivered;
    delivered.clear();
    setAccessibilityDelivery([](QAccessibleEvent* event) {
        if (event->type() == QAccessible::TextInserted)
            delivered << static_cast<QAccessibleTextInsertEvent*>(event)->textInserted();
        else if (event->type() == QAccessible::TextRemoved)
            delivered << static_cast<QAccessibleTextRemoveEvent*>(event)->textRemoved();
        else if (event->type() == QAccessible::TextUpdated)
            delivered << static_cast<QAccessibleTextUpdateEvent*>(event)->textRemoved() + "/" +
                             static_cast<QAccessibleTextUpdateEvent*>(event)->textInserted();
    });
    QAccessibleTextInsertEvent inserted(ui.item("password"), 0, "swordfish");
    QAccessible::updateAccessibility(&inserted);
    QAccessibleTextRemoveEvent removed(ui.item("password"), 0, "sword");
    QAccessible::updateAccessibility(&removed);
    QAccessibleTextUpdateEvent updated(ui.item("password"), 0, "old", "newer");
    QAccessible::updateAccessibility(&updated);
    QAccessibleTextInsertEvent email(ui.item("email"), 0, "ann@");
    QAccessible::updateAccessibility(&email);
    setAccessibilityDelivery(nullptr);

    // The field's own mask character.
    const QString dot = ui.item("password")->property("passwordCharacter").toString();
    ASSERT_EQ(dot.size(), 1);
    EXPECT_EQ(delivered, QStringList({dot.repeated(9), dot.repeated(5),
                                      dot.repeated(3) + "/" + dot.repeated(5), "ann@"}));
}

class MainWindowOverAtSpi : public SpokenOverAtSpi {};

// The reader sees the keyboard arrive on the sidebar's row, the search field, a task row and
// the open editor's title, each named in words.
TEST_F(MainWindowOverAtSpi, TabReachesSidebarSearchARowAndTheEditorInWords) {
    auto transport = ScriptedTransport::quiet();
    MainWindowDriver ui(MainWindowDriver::realisticAccount(), transport);
    ASSERT_TRUE(ui.item("taskRow-tiles"));
    QQuickWindow* window = ui.window();
    const auto tabUntil = [&](const char* objectName) {
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            QQuickItem* item = window->activeFocusItem();
            for (; item; item = item->parentItem())
                if (!item->objectName().isEmpty())
                    break;
            if (item && item->objectName().startsWith(objectName))
                return true;
        }
        return false;
    };
    struct Stop {
        const char* objectName;
        const char* role;
        const char* name;
    };
    const std::vector<Stop> stops = {
        {"sidebarRow:", "list item", "Today"},
        {"searchField", "text", "Search to-dos and projects"},
        {"taskRow-", "list item", "Order tiles"},
    };
    ui.item("accountMenuButton")->forceActiveFocus(Qt::TabFocusReason);
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.objectName);
        ASSERT_TRUE(tabUntil(stop.objectName));
        const auto heard = listen();
        expectWords(heard);
        const Heard* now = focused(heard);
        ASSERT_TRUE(now) << "the reader sees no focus";
        EXPECT_EQ(now->role.toStdString(), stop.role);
        EXPECT_EQ(now->name.toStdString(), stop.name);
    }
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(ui.item("taskEditorTitle"));
    const auto heard = listen();
    expectWords(heard);
    const Heard* now = focused(heard);
    ASSERT_TRUE(now) << "the reader sees no focus";
    EXPECT_EQ(now->role.toStdString(), "text");
    EXPECT_EQ(now->name.toStdString(), "Title");
    for (const char* name : {"Inbox", "Upcoming", "Kitchen renovation", "Home"})
        EXPECT_TRUE(find(heard, "list item", name)) << name;
    for (const char* name : {"Notes", "Add a step", "Tags", "New To-Do"})
        EXPECT_TRUE(find(heard, "text", name)) << name;
}

} // namespace
} // namespace quilm::test
