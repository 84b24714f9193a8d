// List headers and the empty-list placeholder on the real QML: long names show their start, the
// Logbook's count keeps its digits on a grid, and reduce motion keeps the flower still.
#include "ListPaneFixture.h"

#include <QQmlComponent>

namespace quilm::test {
namespace {

class HeadersAndPlaceholder : public ListPane {
protected:
    // Where the text's first character is drawn, in the field's own coordinates.
    static qreal firstCharacterX(QQuickItem* field) {
        QRectF rect;
        QMetaObject::invokeMethod(field, "positionToRectangle", Q_RETURN_ARG(QRectF, rect),
                                  Q_ARG(int, 0));
        return rect.x();
    }
    QQuickItem* make(const QByteArray& qml) {
        QQmlComponent component(app->app().engine());
        component.setData("import QtQuick\nimport Quilm\n" + qml, QUrl("qrc:/Quilm/Test.qml"));
        auto* item = qobject_cast<QQuickItem*>(component.create());
        EXPECT_NE(item, nullptr) << component.errorString().toStdString();
        if (item) {
            item->setParent(window);
            item->setParentItem(window->contentItem());
        }
        return item;
    }
};

// A project's or an area's name too long for its field opens at its start, also when the user
// comes back to it after editing it.
TEST_F(HeadersAndPlaceholder, ALongNameShowsItsStart) {
    const std::string name =
        "Wallpaper the whole upstairs landing before the family visit in the spring, with the "
        "green paper from the shop on the corner";
    const Area area = store()->addArea(name);
    const Project project = store()->addProject(name, std::nullopt);
    struct Case {
        SidebarItem item;
        const char* field;
    };
    for (const Case& c : {Case{SidebarItem::forProject(project.id), "projectNameField"},
                          Case{SidebarItem::forArea(area.id), "areaNameField"}}) {
        state()->show(c.item);
        QQuickItem* field = waitForItem(c.field);
        ASSERT_NE(field, nullptr) << c.field;
        ASSERT_GT(field->property("contentWidth").toReal(), field->width()) << "too long to fit";
        const qreal start = field->property("leftPadding").toReal();
        EXPECT_GE(firstCharacterX(field), start - 0.5) << c.field << " opens at its start";

        click(field);
        QTest::keyClick(window, Qt::Key_End);
        type(" x");
        key(Qt::Key_Return);
        state()->show(SidebarItem::forList(ListKind::today));
        state()->show(c.item);
        field = waitForItem(c.field);
        EXPECT_GE(firstCharacterX(field), start - 0.5) << c.field << " shown again after an edit";
    }
}

// Every digit takes the same width: counts of the same length line up whatever their digits.
TEST_F(HeadersAndPlaceholder, CountsDigitsAreMonospaced) {
    const QStringList counts = {"111", "888", "404", "777", "1", "8"};
    std::map<qsizetype, qreal> widthOfLength;
    for (const QString& count : counts) {
        QQuickItem* line = make(QByteArray("TabularText { text: \"") + count.toUtf8() +
                                " bloomed this week\"; font: Theme.font(12, Theme.Medium) }");
        ASSERT_NE(line, nullptr);
        QTest::qWait(10);
        const auto [it, first] = widthOfLength.emplace(count.size(), line->implicitWidth());
        if (!first) {
            EXPECT_DOUBLE_EQ(line->implicitWidth(), it->second) << count.toStdString();
        }
        delete line;
    }
    EXPECT_LT(widthOfLength[1], widthOfLength[3]);
}

// With reduce motion on, the placeholder of every empty list is in bloom the moment it shows and
// stays so, list after list.
TEST_F(HeadersAndPlaceholder, ReduceMotionKeepsTheEmptyListFlowerInBloom) {
    ASSERT_TRUE(theme()->reduceMotion());
    for (const ListKind list : {ListKind::inbox, ListKind::today, ListKind::someday,
                                ListKind::logbook, ListKind::trash, ListKind::anytime}) {
        state()->show(SidebarItem::forList(list));
        std::set<int> stages;
        for (int i = 0; i < 12; ++i) {
            if (QQuickItem* flower = find("emptyListFlower"))
                stages.insert(flower->property("stage").toInt());
            QTest::qWait(25);
        }
        EXPECT_EQ(stages, std::set<int>{3}) << int(list);
    }
}

} // namespace
} // namespace quilm::test
