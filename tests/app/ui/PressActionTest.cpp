// Assistive tools activate a button through its accessibility "Press" action (a screen reader's
// activate, a voice command): on every kind of button the app shows it does what a click does.
#include "ListPaneFixture.h"
#include "SpokenNames.h"

#include <QAccessible>

#include <algorithm>

namespace quilm::test {
namespace {

class PressAction : public ListPane {
public:
    void SetUp() override {
        activateAccessibility();
        ListPane::SetUp();
        taskID = addTask("Water the beans", WhenInput::today());
        state()->show(SidebarItem::forList(ListKind::today));
    }
    void openEditor() { click(waitForItem("taskTitle-" + QString::fromStdString(taskID))); }
    void openDeadlinePicker() {
        openEditor();
        click(waitForItem("deadlineMenuButton"));
        click(waitForItem("deadline-Pick"));
        waitForItem("dayPickerGrid");
    }
    // Menus of an editor live in the list's delegates: found by their items.
    bool showing(const char* item) { return find(item) != nullptr; }
    bool opened(const char* menu) {
        QObject* popup = AppHarness::findObject(window, menu);
        return popup && popup->property("opened").toBool();
    }
    // Presses the button as an assistive tool does; false when it offers no Press.
    bool press(const QString& name) {
        QQuickItem* button = waitForItem(name);
        QAccessibleInterface* node =
            button ? QAccessible::queryAccessibleInterface(button) : nullptr;
        QAccessibleActionInterface* actions = node ? node->actionInterface() : nullptr;
        if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
            return false;
        actions->doAction(QAccessibleActionInterface::pressAction());
        return true;
    }

    // Drags the row left until its trailing buttons show.
    void swipeOpen() {
        QQuickItem* row = waitForItem("taskRow-" + QString::fromStdString(taskID));
        ASSERT_NE(row, nullptr);
        const QPoint start =
            row->mapToScene(QPointF(row->width() - 80, row->height() / 2)).toPoint();
        drag(start, start - QPoint(int(row->width() * 0.4), 0));
        waitForItem("swipe-Someday");
    }

    bool hasDeadline() { return task(taskID).deadline.has_value(); }
    bool someday() { return task(taskID).when == Bucket::someday; }
    bool trashed() { return task(taskID).deletedAt.has_value(); }
    bool completed() { return task(taskID).status == TaskStatus::completed; }
    // The month the picker shows, 0 for January.
    int shownMonth() { return find("dayPickerGrid")->property("month").toInt(); }

    std::string taskID;
};

struct PressCase {
    const char* button; // objectName; "checkbox" is the task's status button
    void (PressAction::*before)();
    bool (*done)(PressAction&);
};

std::ostream& operator<<(std::ostream& out, const PressCase& c) {
    return out << c.button;
}

// A screen reader's "focus here" on a filled field puts the caret after its text.
TEST_F(PressAction, SetFocusPutsTheCaretAtTheEndOfAFilledField) {
    openEditor();
    QQuickItem* title = waitForItem("taskEditorTitle");
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->property("text").toString(), "Water the beans");
    waitForItem("taskEditorNotes")->forceActiveFocus();
    title->setProperty("cursorPosition", 0);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(title);
    ASSERT_TRUE(node && node->actionInterface());
    node->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_TRUE(title->hasActiveFocus());
    EXPECT_EQ(title->property("cursorPosition").toInt(), 15);
}

class PressButtons : public PressAction, public ::testing::WithParamInterface<PressCase> {};

TEST_P(PressButtons, PressDoesWhatAClickDoes) {
    const PressCase& c = GetParam();
    if (c.before)
        (this->*c.before)();
    const QString name = std::string_view(c.button) == "checkbox"
                             ? "checkbox-" + QString::fromStdString(taskID)
                             : QString(c.button);
    ASSERT_TRUE(press(name)) << "offers Press";
    EXPECT_TRUE(waitFor([&] { return c.done(*this); }));
}

INSTANTIATE_TEST_SUITE_P(
    AppButtons, PressButtons,
    ::testing::Values(
        // Tool buttons that open a menu.
        PressCase{"addMenuButton", nullptr, [](PressAction& t) { return t.opened("addMenu"); }},
        PressCase{"deadlineMenuButton", &PressAction::openEditor,
                  [](PressAction& t) { return t.showing("deadline-Pick"); }},
        // The day picker's month button and its default push button.
        PressCase{"nextMonth", &PressAction::openDeadlinePicker,
                  [](PressAction& t) {
                      const QDate next = QDate::currentDate().addMonths(1);
                      return t.shownMonth() == next.month() - 1;
                  }},
        PressCase{"dayPickerSet", &PressAction::openDeadlinePicker,
                  [](PressAction& t) { return t.hasDeadline(); }},
        // The app's own AbstractButton.
        PressCase{"checkbox", nullptr, [](PressAction& t) { return t.completed(); }},
        // A swiped row's buttons, which are drawn, not controls.
        PressCase{"swipe-Someday", &PressAction::swipeOpen,
                  [](PressAction& t) { return t.someday(); }},
        PressCase{"swipe-Delete", &PressAction::swipeOpen,
                  [](PressAction& t) { return t.trashed(); }}),
    [](const auto& info) {
        std::string name = info.param.button;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
} // namespace quilm::test
