// What a screen reader hears of the real QML (offscreen, through Qt's accessibility interfaces)
// and the whole main window driven by the keyboard alone: Tab and Shift+Tab through sidebar,
// search, rows and the open editor; arrows, Return, Space and Escape in the lists.
#include "EnvironmentOverride.h"
#include "MainWindowDriver.h"
#include "ScriptedServer.h"
#include "ScriptedTransport.h"
#include "SpokenNames.h"
#include "ViewDriver.h"

#include <QAccessible>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

// Every shown object's name is words: none reads like an id, and every control has a name.
void expectSpokenWords(const std::vector<SpokenObject>& objects) {
    for (const auto& object : objects) {
        const std::string where =
            roleName(object.role).toStdString() + " " + object.objectName.toStdString();
        EXPECT_FALSE(looksLikeID(object.name, object.objectName))
            << where << " is named \"" << object.name.toStdString() << "\"";
        EXPECT_FALSE(looksLikeID(object.description, object.objectName))
            << where << " is described \"" << object.description.toStdString() << "\"";
        if (isControlRole(object.role)) {
            EXPECT_FALSE(object.name.trimmed().isEmpty()) << where << " has no name";
        }
    }
}

void expectSpoken(const std::vector<SpokenObject>& objects, QAccessible::Role role,
                  const QString& name) {
    const SpokenObject* found = spokenNamed(objects, name, role);
    EXPECT_NE(found, nullptr) << "no " << roleName(role).toStdString() << " is named \""
                              << name.toStdString() << "\"";
}

// The item with the keyboard, by its own objectName or its nearest named parent's.
QString focusName(QQuickWindow* window) {
    for (QQuickItem* item = window->activeFocusItem(); item; item = item->parentItem())
        if (!item->objectName().isEmpty())
            return item->objectName();
    return {};
}

// The focus ring that shows inside the item, if one does.
QQuickItem* shownRing(QQuickItem* item) {
    if (!item)
        return nullptr;
    for (QQuickItem* child : item->childItems()) {
        if (QString(child->metaObject()->className()).startsWith("FocusRing") && child->isVisible())
            return child;
        if (QQuickItem* ring = shownRing(child))
            return ring;
    }
    return nullptr;
}
bool ringShows(QQuickItem* item) {
    return shownRing(item) != nullptr;
}

class SpokenNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        activateAccessibility();
        qputenv("QUILM_REDUCE_MOTION", "1");
    }
    void TearDown() override { qunsetenv("QUILM_REDUCE_MOTION"); }
};

TEST_F(SpokenNamesTest, TheSignInFormSpeaksWordsInBothModes) {
    ScriptedServer server;
    AppHarness app(server.environment);
    QQuickWindow* window = app.openWindow();
    ASSERT_NE(window, nullptr);
    ViewDriver ui(window);
    ASSERT_TRUE(ui.waitShows("submit"));

    auto objects = spokenObjects(window);
    expectSpokenWords(objects);
    expectSpoken(objects, QAccessible::EditableText, "Email");
    expectSpoken(objects, QAccessible::EditableText, "Password");
    expectSpoken(objects, QAccessible::Button, "Continue");
    expectSpoken(objects, QAccessible::Button, "Forgot password?");

    server.routes["POST /v1/enter"] = {ScriptedServer::error(404, "no_account")};
    ASSERT_TRUE(ui.type("email", "ann@example.com"));
    ASSERT_TRUE(ui.type("password", "short"));
    ASSERT_TRUE(ui.click("submit"));
    ASSERT_TRUE(ui.waitShows("no-account"));
    ui.pressKey(Qt::Key_Return);
    ASSERT_TRUE(ui.waitShows("sign-in-problem"));

    objects = spokenObjects(window);
    expectSpokenWords(objects);
    expectSpoken(objects, QAccessible::Button, "Create account");
    expectSpoken(objects, QAccessible::Button, "Use a different email");
    expectSpoken(objects, QAccessible::StaticText, "No account for ann@example.com yet.");
    expectSpoken(objects, QAccessible::StaticText, "Use at least 8 characters for the password.");
    expectSpoken(objects, QAccessible::StaticText,
                 "By creating an account you agree to the Terms and Privacy Policy.");
}

TEST_F(SpokenNamesTest, ThePasswordFieldIsAPasswordEditThatGivesNoText) {
    ScriptedServer server;
    AppHarness app(server.environment);
    QQuickWindow* window = app.openWindow();
    ASSERT_NE(window, nullptr);
    ViewDriver ui(window);
    ASSERT_TRUE(ui.waitShows("password"));
    const QString secret = "hunter2-and-more";
    ASSERT_TRUE(ui.type("password", secret));

    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(ui.item("password"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->state().passwordEdit);
    EXPECT_EQ(field->role(), QAccessible::EditableText);
    EXPECT_FALSE(field->text(QAccessible::Value).contains("hunter"));
    EXPECT_FALSE(field->text(QAccessible::Name).contains("hunter"));
    QAccessibleTextInterface* text = field->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->text(0, text->characterCount()).contains("hunter"));
    int start = 0;
    int end = 0;
    EXPECT_FALSE(text->textAtOffset(2, QAccessible::LineBoundary, &start, &end).contains("hunter"));
    EXPECT_FALSE(text->textAtOffset(2, QAccessible::WordBoundary, &start, &end).contains("hunter"));
    EXPECT_EQ(text->characterCount(), secret.size()) << "a reader may tell how long it is";
}

TEST_F(SpokenNamesTest, TheMainWindowSpeaksWords) {
    MainWindowDriver ui(MainWindowDriver::realisticAccount(), ScriptedTransport::quiet());
    ASSERT_NE(ui.window(), nullptr);
    ASSERT_TRUE(ui.item("taskRow-tiles"));
    ui.state().setExpandedTaskIDText("tiles");
    ASSERT_TRUE(ui.item("taskEditorTitle"));

    auto objects = spokenObjects(ui.window());
    expectSpokenWords(objects);
    for (const char* name : {"Inbox", "Today", "Upcoming", "Anytime", "Someday", "Logbook", "Trash",
                             "Kitchen renovation", "Home"})
        expectSpoken(objects, QAccessible::ListItem, name);
    expectSpoken(objects, QAccessible::EditableText, "Search to-dos and projects");
    expectSpoken(objects, QAccessible::EditableText, "New To-Do");
    expectSpoken(objects, QAccessible::ListItem, "Draft the planning agenda");
    expectSpoken(objects, QAccessible::ListItem, "Order tiles");
    expectSpoken(objects, QAccessible::EditableText, "Title");
    expectSpoken(objects, QAccessible::EditableText, "Notes");
    expectSpoken(objects, QAccessible::EditableText, "Add a step");
    expectSpoken(objects, QAccessible::EditableText, "Tags");
    expectSpoken(objects, QAccessible::Button, "Complete");
    expectSpoken(objects, QAccessible::Button, "More");

    // A finished task says so.
    ui.state().setExpandedTaskIDText("");
    ASSERT_TRUE(ui.click("sidebarRow:list:logbook"));
    ASSERT_TRUE(ui.item("taskRow-done0"));
    objects = spokenObjects(ui.window());
    expectSpokenWords(objects);
    expectSpoken(objects, QAccessible::ListItem, "Renew the passport, completed");
}

void typeKeys(QQuickWindow* window, const char* text) {
    for (const char* c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

// Signing in without a mouse: Tab to the e-mail field, Tab to the password, Return.
TEST(KeyboardSignIn, TabTypesAndReturnSignsIn) {
    qputenv("QUILM_REDUCE_MOTION", "1");
    ScriptedServer server;
    server.routes["POST /v1/enter"] = {ScriptedTransport::json(200, ScriptedServer::signedInJSON)};
    AppHarness app(server.environment);
    QQuickWindow* window = app.openWindow();
    ASSERT_NE(window, nullptr);
    ViewDriver ui(window);
    ASSERT_TRUE(ui.waitShows("submit"));
    EXPECT_FALSE(ui.item("email")->hasActiveFocus()) << "no field takes the keyboard by itself";
    EXPECT_FALSE(ui.item("password")->hasActiveFocus());

    ui.pressKey(Qt::Key_Tab);
    ASSERT_EQ(focusName(window).toStdString(), "email");
    typeKeys(window, "ann@example.com");
    ui.pressKey(Qt::Key_Tab);
    ASSERT_EQ(focusName(window).toStdString(), "password");
    typeKeys(window, "a long password");
    ui.pressKey(Qt::Key_Return);
    EXPECT_TRUE(
        AppHarness::waitFor([&] { return AppHarness::find(window, "mainView") != nullptr; }));
    qunsetenv("QUILM_REDUCE_MOTION");
}

class KeyboardTest : public ::testing::Test {
protected:
    // Before the window, whose theme reads it once.
    EnvironmentOverride reducedMotion{"QUILM_REDUCE_MOTION", "1"};
    MainWindowDriver ui{MainWindowDriver::realisticAccount(), ScriptedTransport::quiet()};

    std::string focus() { return focusName(ui.window()).toStdString(); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(ui.window(), key, modifiers);
    }
    // Presses Tab (or Shift+Tab) until the keyboard is on an item whose name starts with
    // `prefix`; the names passed on the way, that one last. Stops after a round of 40.
    QStringList tabTo(const QString& prefix, bool forward = true) {
        QStringList passed;
        for (int i = 0; i < 40; ++i) {
            key(forward ? Qt::Key_Tab : Qt::Key_Backtab);
            passed << focusName(ui.window());
            if (passed.last().startsWith(prefix))
                break;
        }
        return passed;
    }
};

TEST_F(KeyboardTest, TabGoesThroughSidebarSearchRowsAndTheOpenEditor) {
    ASSERT_TRUE(ui.item("taskRow-tiles"));
    ui.item("accountMenuButton")->forceActiveFocus(Qt::TabFocusReason);

    // Sidebar (on its selected row), search, quick add, then the rows.
    QStringList way = tabTo("taskRow-");
    ASSERT_TRUE(way.last().startsWith("taskRow-")) << way.join(" ").toStdString();
    const auto at = [&](const QString& name) { return way.indexOf(name); };
    EXPECT_EQ(way.first().toStdString(), "sidebarRow:list:today") << way.join(" ").toStdString();
    EXPECT_LT(at("sidebarRow:list:today"), at("searchField")) << way.join(" ").toStdString();
    EXPECT_LT(at("searchField"), at("quickAddField")) << way.join(" ").toStdString();
    EXPECT_EQ(way.filter("taskRow-").size(), 1)
        << "the rows are one stop: " << way.join(" ").toStdString();
    const std::string firstRow = way.last().toStdString();

    // With no row open, Tab leaves the rows for the sidebar again.
    way = tabTo("sidebarRow:");
    EXPECT_EQ(way.filter("taskRow-").size(), 0) << way.join(" ").toStdString();
    EXPECT_EQ(way.last().toStdString(), "sidebarRow:list:today");

    // Shift+Tab comes back the same way.
    way = tabTo("taskRow-", false);
    EXPECT_EQ(way.last().toStdString(), firstRow) << way.join(" ").toStdString();
    key(Qt::Key_Backtab);
    EXPECT_EQ(focus(), "quickAddField");

    // An open row: Tab goes from the rows into its editor, field by field.
    key(Qt::Key_Tab);
    EXPECT_EQ(focus(), firstRow);
    key(Qt::Key_Return);
    EXPECT_EQ(focus(), "taskEditorTitle");
    key(Qt::Key_Tab);
    EXPECT_EQ(focus(), "taskEditorNotes");
    way = tabTo("moreMenuButton");
    EXPECT_EQ(way.last().toStdString(), "moreMenuButton") << way.join(" ").toStdString();
    EXPECT_TRUE(way.contains("taskEditorTags")) << way.join(" ").toStdString();
    EXPECT_TRUE(way.contains("whenMenuButton")) << way.join(" ").toStdString();
}

// Return and Enter press a focused button as Space does, once: before the views around it that
// take Return themselves (the Trash's dialog, here), and with the keyboard's opening of a menu.
struct ButtonKeyCase {
    const char* list;
    const char* button;
    Qt::Key key;
    // What the press opens.
    const char* opens;
};

TEST_F(KeyboardTest, ReturnAndEnterPressTheFocusedButtonOnce) {
    const auto press = [&](Qt::Key pressed) {
        key(pressed, pressed == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    };
    const std::vector<ButtonKeyCase> cases{
        {"sidebarRow:list:today", "addMenuButton", Qt::Key_Return, "addMenu"},
        {"sidebarRow:list:inbox", "whenMenuButton", Qt::Key_Enter, "whenMenu"},
        {"sidebarRow:list:trash", "emptyTrashButton", Qt::Key_Return, "emptyTrashDialog"},
    };
    for (const ButtonKeyCase& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(ui.click(c.list));
        if (QString(c.button) == "whenMenuButton") {
            ASSERT_TRUE(ui.click("taskTitle-plumber"));
        }
        QQuickItem* button = ui.item(c.button);
        ASSERT_TRUE(button);
        button->forceActiveFocus(Qt::TabFocusReason);
        QSignalSpy clicks(button, SIGNAL(clicked()));
        press(c.key);
        QObject* popup = ui.openedPopup(c.opens);
        ASSERT_TRUE(popup);
        EXPECT_EQ(clicks.count(), 1);
        key(Qt::Key_Escape);
        ASSERT_TRUE(AppHarness::waitFor([&] { return !popup->property("opened").toBool(); }));
    }

    // In the Trash's dialog the focused button is pressed, whichever it is.
    const struct {
        const char* button;
        Qt::Key key;
        bool empties;
    } dialogCases[] = {{"emptyTrashDialogCancel", Qt::Key_Return, false},
                       {"emptyTrashDialogAction", Qt::Key_Enter, true}};
    for (const auto& c : dialogCases) {
        SCOPED_TRACE(c.button);
        ui.item("emptyTrashButton")->forceActiveFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        QObject* dialog = ui.openedPopup("emptyTrashDialog");
        ASSERT_TRUE(dialog);
        QQuickItem* button = ui.item(c.button);
        ASSERT_TRUE(button);
        button->forceActiveFocus(Qt::TabFocusReason);
        press(c.key);
        EXPECT_TRUE(AppHarness::waitFor([&] { return !dialog->property("opened").toBool(); }));
        EXPECT_EQ(ui.store().trashIsEmpty(), c.empties);
    }
}

// A confirmation takes the keyboard on opening, on its safe button: Return then keeps what
// it asks about. The ring shows when a key opened it, as menus start on an entry then.
TEST_F(KeyboardTest, AConfirmationTakesTheKeyboardOnItsCancelButton) {
    ASSERT_TRUE(ui.click("sidebarRow:list:trash"));
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "opened by Return" : "opened by a click");
        if (byKey) {
            ui.item("emptyTrashButton")->forceActiveFocus(Qt::TabFocusReason);
            key(Qt::Key_Return);
        } else {
            ASSERT_TRUE(ui.click("emptyTrashButton"));
        }
        QObject* dialog = ui.openedPopup("emptyTrashDialog");
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(AppHarness::waitFor([&] { return focus() == "emptyTrashDialogCancel"; }))
            << focus();
        EXPECT_EQ(ringShows(ui.item("emptyTrashDialogCancel")), byKey);
        key(Qt::Key_Return);
        EXPECT_TRUE(AppHarness::waitFor([&] { return !dialog->property("opened").toBool(); }));
        EXPECT_FALSE(ui.store().trashIsEmpty());
    }
}

TEST_F(KeyboardTest, ArrowsPickAnyListAndReturnOrSpaceSelects) {
    ASSERT_TRUE(ui.item("sidebarList"));
    ui.item("sidebarList")->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_EQ(focus(), "sidebarRow:list:today");

    key(Qt::Key_Down);
    EXPECT_EQ(ui.state().selection(), SidebarItem::forList(ListKind::upcoming));
    EXPECT_EQ(focus(), "sidebarRow:list:upcoming");
    EXPECT_TRUE(ringShows(ui.item("sidebarRow:list:upcoming")));
    EXPECT_FALSE(ringShows(ui.item("sidebarRow:list:today")));
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(ui.state().selection(), SidebarItem::forList(ListKind::inbox));
    key(Qt::Key_Up);
    EXPECT_EQ(ui.state().selection(), SidebarItem::forList(ListKind::inbox)) << "stops at the top";

    // Projects, areas and tags are all reachable.
    bool project = false, area = false, tag = false;
    for (int i = 0; i < 40; ++i) {
        key(Qt::Key_Down);
        const SidebarItem selected = *ui.state().selection();
        project = project || selected == SidebarItem::forProject("kitchen");
        area = area || selected == SidebarItem::forArea("home");
        tag = tag || selected.kind() == SidebarItem::Kind::tag;
    }
    EXPECT_TRUE(project && area && tag);
    // The last row, scrolled into view from below the fold, has the keyboard and shows its ring.
    const std::string last = "sidebarRow:" + ui.state().selection()->toKey().toStdString();
    EXPECT_EQ(focus(), last);
    QQuickItem* lastRow = ui.item(QString::fromStdString(last));
    ASSERT_TRUE(lastRow);
    QQuickItem* list = ui.item("sidebarList");
    const QRectF inList = lastRow->mapRectToItem(list, lastRow->boundingRect());
    EXPECT_GE(inList.top(), 0);
    EXPECT_LE(inList.bottom(), list->height());
    EXPECT_TRUE(ringShows(lastRow));
    key(Qt::Key_Home);
    EXPECT_EQ(ui.state().selection(), SidebarItem::forList(ListKind::inbox));

    // With nothing selected the list itself has the keyboard: Return and Space pick nothing,
    // an arrow picks the first row.
    ui.state().clearSelection();
    ui.item("sidebarList")->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    key(Qt::Key_Space);
    EXPECT_FALSE(ui.state().selection().has_value());
    key(Qt::Key_Down);
    EXPECT_EQ(ui.state().selection(), SidebarItem::forList(ListKind::inbox));
    EXPECT_EQ(focus(), "sidebarRow:list:inbox");
}

TEST_F(KeyboardTest, ArrowsMoveInTheListReturnOpensAndEscapeGivesTheRowBack) {
    ASSERT_TRUE(ui.click("sidebarRow:project:kitchen"));
    ASSERT_TRUE(ui.item("taskRow-tiles"));
    ui.item("quickAddField")->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    // A heading's options are a stop; Down goes on to the tasks under it.
    EXPECT_EQ(focus(), "headingOptions-Planning");
    key(Qt::Key_Down);
    EXPECT_EQ(focus(), "taskRow-tiles");
    key(Qt::Key_Down);
    EXPECT_EQ(focus(), "taskRow-quotes");
    EXPECT_TRUE(ringShows(ui.item("taskRow-quotes")));
    key(Qt::Key_Down);
    EXPECT_EQ(focus(), "headingOptions-Demolition");
    key(Qt::Key_Down);
    EXPECT_EQ(focus(), "taskRow-wall");
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(focus(), "taskRow-quotes");

    key(Qt::Key_Return);
    EXPECT_EQ(ui.state().expandedTaskIDText().toStdString(), "quotes");
    EXPECT_EQ(focus(), "taskEditorTitle");
    key(Qt::Key_Escape);
    EXPECT_EQ(ui.state().expandedTaskIDText().toStdString(), "");
    EXPECT_EQ(focus(), "taskRow-quotes");
    // Moved there by keys, the row shows where the keyboard is.
    EXPECT_TRUE(ringShows(ui.item("taskRow-quotes")));
    EXPECT_FALSE(ringShows(ui.item("taskRow-tiles")));

    // Space opens too; Return in the title closes and gives the row back as well.
    key(Qt::Key_Space);
    EXPECT_EQ(ui.state().expandedTaskIDText().toStdString(), "quotes");
    key(Qt::Key_End);
    ui.type(" now");
    key(Qt::Key_Return);
    EXPECT_EQ(ui.state().expandedTaskIDText().toStdString(), "");
    EXPECT_EQ(focus(), "taskRow-quotes");
    EXPECT_EQ(ui.store().tasks().at("quotes").title, "Compare the three quotes now");
}

// A closed row's ring shows on all four sides on screen: the row below, drawn after this one,
// must not cover its bottom edge.
TEST_F(KeyboardTest, AClosedRowsRingShowsWhole) {
    ASSERT_TRUE(ui.click("sidebarRow:project:kitchen"));
    ASSERT_TRUE(ui.item("taskRow-quotes"));
    ui.item("quickAddField")->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    key(Qt::Key_Down);
    ASSERT_EQ(focus(), "taskRow-tiles");
    QQuickItem* ring = shownRing(ui.item("taskRow-tiles"));
    ASSERT_NE(ring, nullptr);
    const QColor colour =
        ring->property("border").value<QObject*>()->property("color").value<QColor>();
    const QRectF edge = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
    const QImage shot = ui.window()->grabWindow();
    AppHarness::screenshot(ui.window(), "row-ring");
    // A pixel inside the stroke, in the middle of each side.
    const struct {
        const char* side;
        QPointF at;
    } sides[] = {
        {"top", {edge.center().x(), edge.top() + 1}},
        {"bottom", {edge.center().x(), edge.bottom() - 1}},
        {"left", {edge.left() + 1, edge.center().y()}},
        {"right", {edge.right() - 1, edge.center().y()}},
    };
    for (const auto& s : sides) {
        const QColor seen = shot.pixelColor(int(s.at.x()), int(s.at.y()));
        EXPECT_LT(std::abs(seen.red() - colour.red()) + std::abs(seen.green() - colour.green()) +
                      std::abs(seen.blue() - colour.blue()),
                  60)
            << s.side << " edge is " << seen.name().toStdString();
    }
}

// Without a mouse: open a task, move it to a project through its More menu, and complete it.
TEST_F(KeyboardTest, MovesAndCompletesATaskWithoutAMouse) {
    ASSERT_TRUE(ui.click("sidebarRow:list:inbox"));
    ASSERT_TRUE(ui.item("taskRow-plumber"));
    ui.item("quickAddField")->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    ASSERT_EQ(focus(), "taskRow-plumber");
    key(Qt::Key_Return);
    ASSERT_EQ(focus(), "taskEditorTitle");
    ASSERT_EQ(tabTo("moreMenuButton").last().toStdString(), "moreMenuButton");

    key(Qt::Key_Space);
    QObject* menu = ui.item("moreMenuButton")->findChild<QObject*>("moreMenu");
    ASSERT_TRUE(menu);
    ASSERT_TRUE(AppHarness::waitFor([&] { return menu->property("opened").toBool(); }));
    // Down to "Move", Right into its submenu, down to the project, Return.
    const auto highlighted = [](QObject* of) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(of, "itemAt", Q_RETURN_ARG(QQuickItem*, item),
                                  Q_ARG(int, of->property("currentIndex").toInt()));
        return item ? item->property("text").toString() : QString();
    };
    bool onMove = false;
    for (int i = 0; i < 12 && !onMove; ++i) {
        key(Qt::Key_Down);
        onMove = highlighted(menu) == "Move";
    }
    ASSERT_TRUE(onMove) << highlighted(menu).toStdString();
    key(Qt::Key_Right);
    QObject* submenu = menu->findChild<QObject*>("taskMenu-Move");
    ASSERT_TRUE(submenu);
    ASSERT_TRUE(AppHarness::waitFor([&] { return submenu->property("opened").toBool(); }));
    bool onProject = false;
    for (int i = 0; i < 12 && !onProject; ++i) {
        onProject = highlighted(submenu) == "Spring garden";
        if (!onProject)
            key(Qt::Key_Down);
    }
    ASSERT_TRUE(onProject);
    key(Qt::Key_Return);
    EXPECT_EQ(ui.store().tasks().at("plumber").projectId, "garden");

    // The menu command completes the open task.
    ASSERT_EQ(ui.state().expandedTaskIDText().toStdString(), "plumber");
    key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(ui.store().tasks().at("plumber").status, TaskStatus::completed);
}

} // namespace
} // namespace quilm::test
