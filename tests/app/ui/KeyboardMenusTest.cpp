// Menus opened from the keyboard start on their first enabled entry, so Return picks it at
// once; opened by the pointer they start with none, waiting for it.
#include "MainWindowDriver.h"
#include "ScriptedTransport.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace quilm::test {
namespace {

class KeyboardMenus : public ::testing::Test {
protected:
    void SetUp() override { qputenv("QUILM_REDUCE_MOTION", "1"); }
    void TearDown() override { qunsetenv("QUILM_REDUCE_MOTION"); }

    MainWindowDriver ui{MainWindowDriver::realisticAccount(), ScriptedTransport::quiet()};

    // The button's menu once it is open; null when it never opens. A menu belongs to its
    // button or to a view around it.
    QObject* openedMenu(const char* button, const QString& menuName) {
        QObject* menu = nullptr;
        for (QQuickItem* host = ui.find(button); host && !menu; host = host->parentItem())
            menu = host->findChild<QObject*>(menuName);
        if (!menu || !AppHarness::waitFor([&] { return menu->property("opened").toBool(); }))
            return nullptr;
        return menu;
    }
    static QString currentEntry(QObject* menu) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item),
                                  Q_ARG(int, menu->property("currentIndex").toInt()));
        return item ? item->objectName() : QString();
    }
};

struct MenuCase {
    // The list shown first; in Inbox the task "plumber" is opened for its editor's buttons.
    const char* list;
    const char* button;
    Qt::Key key;
    const char* menu;
    // The first enabled entry: disabled lines and separators above it are passed over.
    const char* first;
    // What Return on that entry did.
    std::function<bool(MainWindowDriver&)> done;
};

TEST_F(KeyboardMenus, OpenedByAKeyStartOnTheFirstEntryAndReturnPicksIt) {
    const std::size_t projects = ui.store().projects().size();
    const std::vector<MenuCase> cases{
        {"sidebarRow:list:inbox", "deadlineMenuButton", Qt::Key_Space, "deadlineMenu",
         "deadline-Pick",
         [](MainWindowDriver& d) {
             return d.find("dayPickerGrid") && d.find("dayPickerGrid")->isVisible();
         }},
        {"sidebarRow:list:inbox", "whenMenuButton", Qt::Key_Space, "whenMenu", "when-Today",
         [](MainWindowDriver& d) {
             return d.store().tasks().at("plumber").scheduledFor.has_value();
         }},
        {"sidebarRow:list:today", "addMenuButton", Qt::Key_Space, "addMenu", "addNewProjectItem",
         [projects](MainWindowDriver& d) { return d.store().projects().size() == projects + 1; }},
        {"sidebarRow:project:kitchen", "projectOptionsButton", Qt::Key_Space, "projectOptionsMenu",
         "addHeadingItem",
         [](MainWindowDriver& d) {
             return d.find("newHeadingField") && d.find("newHeadingField")->isVisible();
         }},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(ui.click(c.list));
        if (QString(c.list).endsWith("inbox") && !ui.find("taskEditorTitle")) {
            ASSERT_TRUE(ui.click("taskTitle-plumber"));
        }
        QQuickItem* button = ui.item(c.button);
        ASSERT_TRUE(button);
        button->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(ui.window(), c.key);
        QObject* menu = openedMenu(c.button, c.menu);
        ASSERT_TRUE(menu);
        EXPECT_EQ(currentEntry(menu).toStdString(), c.first);
        QTest::keyClick(ui.window(), Qt::Key_Return);
        EXPECT_TRUE(AppHarness::waitFor([&] { return c.done(ui); }));
        EXPECT_TRUE(AppHarness::waitFor([&] { return !menu->property("opened").toBool(); }));
        QTest::keyClick(ui.window(), Qt::Key_Escape);
    }
}

TEST_F(KeyboardMenus, OpenedByThePointerStartWithNoEntry) {
    ASSERT_TRUE(ui.click("sidebarRow:list:inbox"));
    ASSERT_TRUE(ui.click("taskTitle-plumber"));
    // Even right after keys: the click is the latest press.
    ui.item("whenMenuButton")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(ui.window(), Qt::Key_Space);
    QObject* menu = openedMenu("whenMenuButton", "whenMenu");
    ASSERT_TRUE(menu);
    QTest::keyClick(ui.window(), Qt::Key_Escape);
    ASSERT_TRUE(AppHarness::waitFor([&] { return !menu->property("opened").toBool(); }));

    ASSERT_TRUE(ui.click("whenMenuButton"));
    ASSERT_EQ(openedMenu("whenMenuButton", "whenMenu"), menu);
    EXPECT_EQ(menu->property("currentIndex").toInt(), -1);
    QTest::keyClick(ui.window(), Qt::Key_Return);
    EXPECT_FALSE(ui.store().tasks().at("plumber").scheduledFor.has_value());
}

} // namespace
} // namespace quilm::test
