// Task rows on the real QML under the mouse: what a hover, a swipe or a drag may and may not do.
#include "ListPaneFixture.h"

#include "app/Theme.h"

namespace quilm::test {
namespace {

class RowInteraction : public ListPane {
protected:
    // The card is carried in the window's overlay, under the content item.
    bool dragCardShows() { return find("taskDragCard") != nullptr; }
    double swipePosition(QQuickItem* row) {
        return row->property("swipe").value<QObject*>()->property("position").toDouble();
    }
    // Drags a row sideways from its title by a share of its width (negative: to the left).
    void swipe(QQuickItem* row, double share) {
        const QPoint start =
            row->mapToScene(QPointF(share > 0 ? 80 : row->width() - 80, row->height() / 2))
                .toPoint();
        drag(start, start + QPoint(int(row->width() * share), 0));
    }
    QQuickItem* swipedOpen(const std::string& id) {
        QQuickItem* row = waitForItem("taskRow-" + QString::fromStdString(id));
        if (!row)
            return nullptr;
        swipe(row, -0.4);
        waitFor([&] { return swipePosition(row) <= -0.99 || swipePosition(row) == -1; });
        QTest::qWait(300); // the row settles open
        return row;
    }
    // A swipe button of this row: other rows that were swiped before keep theirs, closed.
    QQuickItem* swipeButton(QQuickItem* row, const QString& title) {
        QQuickItem* button = nullptr;
        waitFor([&] { return (button = findItem(row, "swipe-" + title)) != nullptr; });
        return button;
    }
};

// Mouse moves across the grip with no button held: from the left, from above, along it.
TEST_F(RowInteraction, HoveringTheGripStartsNoDrag) {
    const std::string id = addTask("Hover me", WhenInput::today());
    QQuickItem* grip = waitForItem("grip-" + QString::fromStdString(id));
    ASSERT_NE(grip, nullptr);
    const QPoint middle = centre(grip);
    const std::vector<std::pair<QPoint, QPoint>> paths = {
        {middle - QPoint(60, 0), middle + QPoint(4, 0)},
        {middle - QPoint(0, 30), middle + QPoint(0, 8)},
        {middle - QPoint(6, 8), middle + QPoint(6, 8)},
    };
    for (const auto& [from, to] : paths) {
        for (int i = 0; i <= 10; ++i) {
            QTest::mouseMove(window, from + (to - from) * i / 10);
            QTest::qWait(5);
        }
        EXPECT_FALSE(dragCardShows()) << "hover from " << from.x() << "," << from.y();
    }
    state()->show(SidebarItem::forList(ListKind::inbox));
    QTest::qWait(50);
    EXPECT_FALSE(dragCardShows());
}

// A drag whose row leaves the screen (the list switched under it) takes its card along.
TEST_F(RowInteraction, ACardWhoseRowGoesAwayGoesToo) {
    for (const ListKind next : {ListKind::inbox, ListKind::logbook}) {
        state()->show(SidebarItem::forList(ListKind::today));
        const std::string id = addTask("Drag me away", WhenInput::today());
        const QuilmTask before = task(id);
        QQuickItem* grip = waitForItem("grip-" + QString::fromStdString(id));
        ASSERT_NE(grip, nullptr);
        const QPoint from = centre(grip);
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 6; ++i) {
            QTest::mouseMove(window, from + QPoint(-10 * i, 4 * i));
            QTest::qWait(10);
        }
        ASSERT_TRUE(waitFor([&] { return dragCardShows(); }));
        state()->show(SidebarItem::forList(next));
        EXPECT_TRUE(waitFor([&] { return !dragCardShows(); })) << int(next);
        QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(-60, 24));
        EXPECT_EQ(task(id), before) << "nothing was dropped";
        store()->trashTask(id);
    }
}

// A trashed task has no leading action: dragging it right, a little or all the way, leaves it
// closed and in the Trash.
TEST_F(RowInteraction, ATrashedTaskDoesNotSwipeRight) {
    for (const double share : {0.3, 0.9}) {
        const std::string id = addTask("Binned");
        store()->trashTask(id);
        state()->show(SidebarItem::forList(ListKind::trash));
        QQuickItem* row = waitForItem("taskRow-" + QString::fromStdString(id));
        ASSERT_NE(row, nullptr);
        swipe(row, share);
        QTest::qWait(300);
        EXPECT_EQ(swipePosition(row), 0) << "dragged " << share;
        EXPECT_FALSE(find("swipe-leading")) << "dragged " << share;
        EXPECT_TRUE(task(id).deletedAt) << "dragged " << share;
        store()->restoreTask(id);
    }
}

// A trailing button does its one thing: the row does not open into its editor as well.
TEST_F(RowInteraction, ATrailingButtonDoesNotOpenTheEditor) {
    struct Case {
        const char* button;
        std::function<bool(const QuilmTask&)> done;
    };
    const Day today = store()->today();
    for (const Case& c :
         {Case{"Today", [&](const QuilmTask& t) { return t.scheduledFor == today; }},
          Case{"Someday", [](const QuilmTask& t) { return t.when == Bucket::someday; }}}) {
        const std::string id = addTask(std::string("Press ") + c.button);
        state()->show(SidebarItem::forSearch());
        state()->setSearchText("Press");
        QQuickItem* row = swipedOpen(id);
        ASSERT_NE(row, nullptr);
        click(swipeButton(row, c.button));
        EXPECT_TRUE(waitFor([&] { return c.done(task(id)); })) << c.button;
        QTest::qWait(100);
        EXPECT_FALSE(state()->expandedTaskID()) << c.button;
        EXPECT_TRUE(waitFor([&] { return swipePosition(row) == 0; })) << c.button;
    }
}

// A row opened while swiped (from the keyboard, the menu bar) closes its swipe: no buttons frame
// the card.
TEST_F(RowInteraction, OpeningASwipedRowClosesTheSwipe) {
    const std::string id = addTask("Open me", WhenInput::today());
    QQuickItem* row = swipedOpen(id);
    ASSERT_NE(row, nullptr);
    ASSERT_LT(swipePosition(row), 0);
    state()->setExpandedTaskID(id);
    EXPECT_TRUE(waitFor([&] { return swipePosition(row) == 0; }));
}

// A full right swipe shows the action it runs until the bar has closed: Complete never turns
// into Reopen on the way back, nor Reopen into Complete.
TEST_F(RowInteraction, AFullSwipeKeepsItsLabelWhileClosing) {
    struct Case {
        TaskStatus from;
        const char* shown;
        TaskStatus to;
    };
    for (const Case& c : {Case{TaskStatus::open, "Complete", TaskStatus::completed},
                          Case{TaskStatus::completed, "Reopen", TaskStatus::open}}) {
        const std::string id = addTask("Swipe all the way");
        store()->setStatus(c.from, id);
        state()->show(SidebarItem::forSearch());
        state()->setSearchText("all the way");
        QQuickItem* row = waitForItem("taskRow-" + QString::fromStdString(id));
        ASSERT_NE(row, nullptr);
        swipe(row, 0.85);
        QStringList seen;
        waitFor([&] {
            // What shows while the bar is still open.
            if (QQuickItem* label = find("swipe-leading"); label && swipePosition(row) > 0)
                seen.append(label->property("text").toString());
            return task(id).status == c.to && swipePosition(row) == 0;
        });
        EXPECT_EQ(task(id).status, c.to);
        seen.removeDuplicates();
        EXPECT_EQ(seen, QStringList{c.shown});
        store()->trashTask(id);
    }
}

// Text on every swipe button stands out from its colour, in light and in dark.
TEST_F(RowInteraction, SwipeButtonsTextReadsOnItsColour) {
    const std::string id = addTask("Read me", WhenInput::today());
    for (const bool dark : {false, true}) {
        theme()->setDark(dark);
        QQuickItem* row = swipedOpen(id);
        ASSERT_NE(row, nullptr);
        for (const char* title : {"Delete", "Today", "Someday"}) {
            QQuickItem* button = waitForItem(QStringLiteral("swipe-") + title);
            QQuickItem* label = find(QStringLiteral("swipeLabel-") + title);
            ASSERT_TRUE(button && label) << title;
            const double ratio = Theme::contrast(label->property("color").value<QColor>(),
                                                 button->property("color").value<QColor>());
            EXPECT_GE(ratio, 4.5) << title << (dark ? " dark" : " light");
        }
        row->property("swipe").value<QObject*>()->metaObject()->invokeMethod(
            row->property("swipe").value<QObject*>(), "close");
        waitFor([&] { return swipePosition(row) == 0; });
    }
}

// The drag card stays whole inside the window wherever the pointer goes.
TEST_F(RowInteraction, TheDragCardStaysInsideTheWindow) {
    const std::string id =
        addTask("A task with a title long enough to make the drag card as wide as it gets",
                WhenInput::today());
    QQuickItem* grip = waitForItem("grip-" + QString::fromStdString(id));
    ASSERT_NE(grip, nullptr);
    const QPoint from = centre(grip);
    const int w = window->width();
    for (const QPoint to : {QPoint(w - 3, from.y()), QPoint(w - 60, from.y() + 40),
                            QPoint(w / 2, from.y()), QPoint(4, from.y())}) {
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 10; ++i) {
            QTest::mouseMove(window, from + (to - from) * i / 10);
            QTest::qWait(10);
        }
        QQuickItem* card = waitForItem("taskDragCard");
        ASSERT_NE(card, nullptr);
        const QRectF box = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        EXPECT_GE(box.left(), 0) << "to " << to.x();
        EXPECT_LE(box.right(), w) << "to " << to.x();
        // Back home before letting go, so the drop changes nothing.
        QTest::mouseMove(window, from);
        QTest::mouseRelease(window, Qt::LeftButton, {}, from);
        waitFor([&] { return !dragCardShows(); });
    }
}

} // namespace
} // namespace quilm::test
