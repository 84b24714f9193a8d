// The main window's minimum size on the real QML: the sidebar, the list pane, the search field
// and the sheets are all whole at it.
#include "ListPaneFixture.h"
#include "ViewDriver.h"

namespace quilm::test {
namespace {

class WindowSize : public ListPane {
protected:
    QRectF sceneBox(QQuickItem* item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    QQuickItem* menuBar() { return window->property("menuBar").value<QQuickItem*>(); }
};

// At its minimum size, and at sizes just above it, everything the window shows is whole.
TEST_F(WindowSize, AtItsMinimumEverythingFits) {
    const QSize minimum = window->minimumSize();
    ASSERT_GE(minimum.width(), 200 + 320) << "sidebar and list pane at their narrowest";
    ASSERT_GT(minimum.height(), menuBar()->height() + 360) << "the devices sheet under the bar";
    for (const QSize size : {minimum, minimum + QSize(40, 0), minimum + QSize(0, 40)}) {
        window->resize(size);
        QTest::qWait(100);
        const QRectF inside(0, 0, size.width(), size.height());
        for (const char* name : {"searchField", "quickAddField", "taskListView"}) {
            QQuickItem* item = waitForItem(name);
            ASSERT_NE(item, nullptr) << name;
            EXPECT_TRUE(inside.contains(sceneBox(item))) << name << " at " << size.width();
        }
        QObject* sheet = openDevicesSheet(app->app(), window);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(waitFor([&] { return sheet->property("opened").toBool(); }));
        auto* popupItem = sheet->property("contentItem").value<QQuickItem*>()->parentItem();
        EXPECT_TRUE(inside.contains(sceneBox(popupItem))) << "devices sheet at " << size.width();
        QMetaObject::invokeMethod(sheet, "close");
        waitFor([&] { return !sheet->property("visible").toBool(); });
        delete sheet;
    }
}

} // namespace
} // namespace quilm::test
