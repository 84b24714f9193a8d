// The flower views on the real QML: a row's flowers and gaps, cells that keep their width when
// blank, and growth that reduced motion skips.

#include "AppHarness.h"
#include "ScriptedTransport.h"

#include "Model/Flower.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

// Each test gets a fresh harness on an in-memory environment with the app window open; the helpers
// build items from QML text and put them into that window.
class FlowerViewsTest : public ::testing::Test {
protected:
    std::unique_ptr<AppHarness> app;
    QQuickWindow* window = nullptr;

    void SetUp() override {
        app = std::make_unique<AppHarness>(
            AppHarness::memoryEnvironment(std::make_shared<ScriptedTransport>()));
        window = app->openWindow();
        ASSERT_NE(window, nullptr);
    }

    // An item made from QML text, placed in the window.
    QQuickItem* make(const QByteArray& qml) {
        QQmlComponent component(app->app().engine());
        // The QtQuick and Quilm imports are prepended, so callers pass only the item's own QML.
        component.setData("import QtQuick\nimport Quilm\n" + qml, QUrl("qrc:/Quilm/Test.qml"));
        auto* item = qobject_cast<QQuickItem*>(component.create());
        EXPECT_NE(item, nullptr) << component.errorString().toStdString();
        if (!item)
            return nullptr;
        // The window becomes the QObject parent, so it deletes anything a test leaves behind; the
        // parent item puts it in the scene so it gets laid out.
        item->setParent(window);
        item->setParentItem(window->contentItem());
        // The wait's result is ignored, so an item still zero-wide after 300 ms is returned anyway
        // and the test's own checks catch it.
        AppHarness::waitFor([&] { return item->width() > 0; }, std::chrono::milliseconds(300));
        return item;
    }

    // Children with zero width are skipped, so only children that take room in the row count as
    // flowers.
    static std::vector<QQuickItem*> flowers(QQuickItem* row) {
        std::vector<QQuickItem*> views;
        for (QQuickItem* child : row->childItems()) {
            if (child->width() > 0)
                views.push_back(child);
        }
        return views;
    }
};

TEST_F(FlowerViewsTest, ARowPutsItsFlowersSideBySideWithGapsOfTheSize) {
    struct Case {
        int count;
        double size;
    } cases[] = {{0, 14}, {3, 14}, {7, 9}};
    for (const Case& c : cases) {
        QQuickItem* row = make(QString("FlowerRow { count: %1; size: %2; grows: false }")
                                   .arg(c.count)
                                   .arg(c.size)
                                   .toUtf8());
        ASSERT_NE(row, nullptr);
        const std::vector<QQuickItem*> views = flowers(row);
        ASSERT_EQ(views.size(), static_cast<std::size_t>(c.count));
        for (std::size_t i = 0; i < views.size(); ++i) {
            // Seeds follow the flowers' order in the row, starting at 0.
            EXPECT_EQ(views[i]->property("seed").toInt(), static_cast<int>(i));
            if (i > 0) {
                // The gap is 0.6 of the size: 8.4 for size 14, 5.4 for size 9.
                EXPECT_NEAR(views[i]->x() - (views[i - 1]->x() + views[i - 1]->width()),
                            0.6 * c.size, 0.01);
            }
        }
        // Each row is deleted before the next case, so only one row is in the window at a time.
        delete row;
    }
}

// Every row is seven cells wide and each drawn run starts at the cell of its first character
// in the art, blank cells before it included, so the columns of the flower line up.
TEST_F(FlowerViewsTest, RunsSitOnTheCellsOfTheArt) {
    for (int seed = 0; seed < 5; ++seed) {
        SCOPED_TRACE(seed);
        QQuickItem* view =
            make(QString("FlowerView { seed: %1; size: 14; grows: false }").arg(seed).toUtf8());
        ASSERT_NE(view, nullptr);
        std::vector<QQuickItem*> rows;
        for (QQuickItem* child : view->childItems()) {
            if (child->height() > 0)
                rows.push_back(child);
        }
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(Flower::rows));
        // With 7 columns, a 70-wide view gives a cell of 10.
        const double cell = view->width() / Flower::columns;
        EXPECT_GT(cell, 5);
        const Flower::Cells cells = Flower(seed).cells(FlowerStage::bloom);
        for (int r = 0; r < Flower::rows; ++r) {
            EXPECT_NEAR(rows[r]->width(), view->width(), 0.01);
            EXPECT_NEAR(rows[r]->y(), r * rows[0]->height(), 0.01) << "no spacing between lines";
            int drawn = 0;
            int inked = 0;
            // Inked counts the row's cells that have ink, whether or not anything is drawn over
            // them.
            for (const Flower::Cell& c : cells[r])
                inked += c.ink ? 1 : 0;
            for (QQuickItem* run : rows[r]->childItems()) {
                if (!run->isVisible())
                    continue;
                drawn += static_cast<int>(run->property("text").toString().size());
                const QString text = run->property("text").toString();
                // With a cell of 10, a run at x 30 is column 3, and the check below requires x to
                // be exactly 30.
                const int column = qRound(run->x() / cell);
                EXPECT_NEAR(run->x(), column * cell, 0.01);
                ASSERT_LE(column + text.size(), Flower::columns);
                for (qsizetype i = 0; i < text.size(); ++i) {
                    const Flower::Cell& expected = cells[r][column + i];
                    EXPECT_TRUE(expected.ink.has_value())
                        << "row " << r << " column " << column + i;
                    EXPECT_EQ(text[i], QChar(expected.character)) << "row " << r;
                }
            }
            // Every drawn character must sit on an inked cell, and this equal count means no inked
            // cell is left undrawn.
            EXPECT_EQ(drawn, inked) << "row " << r;
        }
        delete view;
    }
}

TEST_F(FlowerViewsTest, GrowsFromSeedUnlessMotionIsReduced) {
    for (bool reduce : {false, true}) {
        // The harness is rebuilt after the variable is set, so the new app starts with that
        // setting.
        qputenv("QUILM_REDUCE_MOTION", reduce ? "1" : "0");
        app.reset();
        SetUp();
        QQuickItem* view = make("FlowerView { seed: 1; size: 14 }");
        ASSERT_NE(view, nullptr);
        if (reduce) {
            // With reduced motion, the view is at stage 3 as soon as it is made; otherwise it
            // starts below 3 and must reach it within the harness's wait.
            EXPECT_EQ(view->property("stage").toInt(), 3);
        } else {
            EXPECT_LT(view->property("stage").toInt(), 3);
            EXPECT_TRUE(AppHarness::waitFor([&] { return view->property("stage").toInt() == 3; }));
        }
        delete view;
    }
    // The variable is removed so later tests don't inherit it.
    qunsetenv("QUILM_REDUCE_MOTION");
}

} // namespace
} // namespace quilm::test
