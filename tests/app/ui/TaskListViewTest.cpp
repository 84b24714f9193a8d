// The list pane on the real QML, driven with the mouse and keyboard: opening a row into its
// editor, editing with Return and Escape, swipes, reordering and dragging rows, the day picker
// and quick add.
#include "ListPaneFixture.h"

namespace quilm::test {
namespace {

TEST_F(ListPane, ClickingARowOpensItsEditorAndReturnCommitsAndCloses) {
    const std::string id = addTask("Buy milk", WhenInput::today());
    QQuickItem* title = waitForItem("taskTitle-" + QString::fromStdString(id));
    click(title);
    EXPECT_EQ(state()->expandedTaskID(), id);
    QQuickItem* field = waitForItem("taskEditorTitle");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(waitFor([&] { return field->hasActiveFocus(); })) << "the title takes the keyboard";

    key(Qt::Key_End);
    type(" and eggs");
    key(Qt::Key_Return);
    EXPECT_EQ(task(id).title, "Buy milk and eggs");
    EXPECT_FALSE(state()->expandedTaskID());
    EXPECT_TRUE(waitFor([&] { return !find("taskEditor"); }));
}

} // namespace
} // namespace quilm::test
