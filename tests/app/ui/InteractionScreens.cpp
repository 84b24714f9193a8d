// Pictures, light and dark, of the list pane mid-interaction: a row swiped open each way, the
// drag card at the window's edge, an editor with a very long title, a long project name and the
// Logbook's count, and the window at its minimum size.
#include "ListPaneFixture.h"

#include "Model/Limits.h"

namespace quilm::test {
namespace {

class InteractionScreens : public ListPane {
protected:
    void shoot(const QString& name) {
        QTest::qWait(400);
        AppHarness::screenshot(window, name);
    }
    // Presses on the row and moves it sideways, leaving the button held at `held`.
    void swipeBy(QQuickItem* row, int dx) {
        const QPoint start =
            row->mapToScene(QPointF(dx > 0 ? 80 : row->width() - 80, row->height() / 2)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        for (int i = 1; i <= 12; ++i) {
            QTest::mouseMove(window, start + QPoint(dx * i / 12, 0));
            QTest::qWait(10);
        }
        held = start + QPoint(dx, 0);
    }
    QPoint held;
};

TEST_F(InteractionScreens, LightAndDark) {
    const std::string swiped = addTask("Swipe me open", WhenInput::today());
    const std::string dragged = addTask("Carry me to the sidebar", WhenInput::today());
    std::string longTitle;
    while (longTitle.size() + 6 <= limits::title)
        longTitle += "lorem ";
    longTitle.pop_back();
    const std::string tall = addTask(longTitle, WhenInput::today());
    const Project project = store()->addProject(
        "Wallpaper the whole upstairs landing before the family visit in the spring", std::nullopt);
    for (int i = 0; i < 12; ++i)
        store()->setStatus(TaskStatus::completed, addTask("Done " + std::to_string(i)));

    for (const bool dark : {false, true}) {
        const QString look = dark ? "dark" : "light";
        theme()->setDark(dark);
        state()->show(SidebarItem::forList(ListKind::today));
        QQuickItem* row = waitForItem("taskRow-" + QString::fromStdString(swiped));
        ASSERT_NE(row, nullptr);
        swipeBy(row, -260);
        QQuickItem* other = find("taskRow-" + QString::fromStdString(dragged));
        ASSERT_NE(other, nullptr);
        QTest::mouseRelease(window, Qt::LeftButton, {}, held);
        swipeBy(other, 180);
        shoot("rows-swiped-" + look);
        // Back to where it started before letting go, so nothing completes.
        QTest::mouseMove(window, held - QPoint(180, 0));
        QTest::qWait(50);
        QTest::mouseRelease(window, Qt::LeftButton, {}, held - QPoint(180, 0));
        QTest::qWait(300);

        QQuickItem* grip = waitForItem("grip-" + QString::fromStdString(dragged));
        ASSERT_NE(grip, nullptr);
        const QPoint from = centre(grip);
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 8; ++i) {
            QTest::mouseMove(window, from + QPoint(2 * i, 6 * i));
            QTest::qWait(10);
        }
        shoot("drag-card-at-edge-" + look);
        QTest::mouseMove(window, from);
        QTest::mouseRelease(window, Qt::LeftButton, {}, from);

        state()->setExpandedTaskID(tall);
        waitForItem("taskEditorTitle");
        shoot("editor-long-title-" + look);
        key(Qt::Key_Escape);

        state()->show(SidebarItem::forProject(project.id));
        shoot("project-long-name-" + look);
        state()->show(SidebarItem::forList(ListKind::logbook));
        shoot("logbook-count-" + look);

        const QSize size = window->size();
        window->resize(window->minimumSize());
        state()->show(SidebarItem::forList(ListKind::today));
        shoot("window-minimum-" + look);
        window->resize(size);
    }
    SUCCEED();
}

} // namespace
} // namespace quilm::test
