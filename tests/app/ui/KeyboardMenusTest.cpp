// Menus opened from the keyboard start on their first enabled entry, so Return picks it at
// once; opened by the pointer they start with none, waiting for it.
#include "EnvironmentOverride.h"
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
    // Before the window, whose theme reads it once: an opening row's buttons then stand still
    // under the pointer, not covered by the next row while it grows.
    EnvironmentOverride reducedMotion{"QUILM_REDUCE_MOTION", "1"};
    MainWindowDriver ui{MainWindowDriver::realisticAccount(), ScriptedTransport::quiet()};

    QObject* openedMenu(const QString& menuName) { return ui.openedPopup(menuName); }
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
        QObject* menu = openedMenu(c.menu);
        ASSERT_TRUE(menu);
        EXPECT_EQ(currentEntry(menu).toStdString(), c.first);
        QTest::keyClick(ui.window(), Qt::Key_Return);
        EXPECT_TRUE(AppHarness::waitFor([&] { return c.done(ui); }));
        EXPECT_TRUE(AppHarness::waitFor([&] { return !menu->property("opened").toBool(); }));
        QTest::keyClick(ui.window(), Qt::Key_Escape);
    }
}

// Rows with a menu under the right button open it from the keyboard too, with the Menu key or
// Shift+F10, where the keyboard is.
struct RowMenuCase {
    const char* list;
    // The item given the keyboard, as the list's arrows give it.
    const char* row;
    Qt::KeyboardModifiers modifiers;
    Qt::Key key;
    const char* menu;
    const char* first;
    std::function<bool(MainWindowDriver&)> done;
};

TEST_F(KeyboardMenus, RowsOpenTheirMenuByTheMenuKey) {
    const std::vector<RowMenuCase> cases{
        {"sidebarRow:project:kitchen", "headingOptions-Planning", Qt::ShiftModifier, Qt::Key_F10,
         "headingOptionsMenu", "deleteHeading",
         [](MainWindowDriver& d) {
             const auto& headings = d.store().headings();
             return !headings.contains("plan") || headings.at("plan").deletedAt.has_value();
         }},
        {"sidebarRow:project:kitchen", "sidebarRow:project:kitchen", Qt::NoModifier, Qt::Key_Menu,
         "projectContextMenu", "projectCompleteItem",
         [](MainWindowDriver& d) {
             return d.store().projects().at("kitchen").status == TaskStatus::completed;
         }},
        // The task menu's first entry is the When submenu: Return opens it.
        {"sidebarRow:list:inbox", "taskRow-plumber", Qt::NoModifier, Qt::Key_Menu,
         "taskContextMenu", "taskMenu-WhenItem",
         [](MainWindowDriver& d) { return d.find("taskMenu-Today") != nullptr; }},
    };
    for (const RowMenuCase& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(ui.click(c.list));
        QQuickItem* row = ui.item(c.row);
        ASSERT_TRUE(row);
        row->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(ui.window(), c.key, c.modifiers);
        QObject* menu = openedMenu(c.menu);
        ASSERT_TRUE(menu);
        EXPECT_EQ(currentEntry(menu).toStdString(), c.first);
        QTest::keyClick(ui.window(), Qt::Key_Return);
        EXPECT_TRUE(AppHarness::waitFor([&] { return c.done(ui); }));
        QTest::keyClick(ui.window(), Qt::Key_Escape);
        QTest::keyClick(ui.window(), Qt::Key_Escape);
    }
}

TEST_F(KeyboardMenus, OpenedByThePointerStartWithNoEntry) {
    ASSERT_TRUE(ui.click("sidebarRow:list:inbox"));
    ASSERT_TRUE(ui.click("taskTitle-plumber"));
    // Even right after a key, or after the keyboard opened the same menu and closed it: the
    // click is the latest press.
    for (const bool openedByKeysFirst : {false, true}) {
        SCOPED_TRACE(openedByKeysFirst ? "after the keys opened it" : "after a key");
        ui.item("whenMenuButton")->forceActiveFocus(Qt::TabFocusReason);
        if (openedByKeysFirst) {
            QTest::keyClick(ui.window(), Qt::Key_Space);
            QObject* byKeys = openedMenu("whenMenu");
            ASSERT_TRUE(byKeys);
            QTest::keyClick(ui.window(), Qt::Key_Escape);
            ASSERT_TRUE(AppHarness::waitFor([&] { return !byKeys->property("opened").toBool(); }));
        } else {
            QTest::keyClick(ui.window(), Qt::Key_Shift);
        }
        ASSERT_TRUE(ui.click("whenMenuButton"));
        QObject* menu = openedMenu("whenMenu");
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->property("currentIndex").toInt(), -1);
        QTest::keyClick(ui.window(), Qt::Key_Return);
        EXPECT_FALSE(ui.store().tasks().at("plumber").scheduledFor.has_value());
        QTest::keyClick(ui.window(), Qt::Key_Escape);
        ASSERT_TRUE(AppHarness::waitFor([&] { return !menu->property("opened").toBool(); }));
    }
}

} // namespace
} // namespace quilm::test
