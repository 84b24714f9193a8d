// The app's controls style: plain controls take their look from it, show the focus ring only
// while the keyboard brought them focus, and the gallery of every control is saved in light and
// dark for a look.
#include "AppHarness.h"
#include "ScriptedTransport.h"
#include "app/Theme.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QTest>

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

const char* const gallery = R"(
import QtQuick
import QtQuick.Controls
import Quilm

Window {
    width: 520; height: 470
    color: Theme.paper
    Column {
        x: 20; y: 20; spacing: Theme.spacingLarge
        TextField { objectName: "field"; width: 220; placeholderText: "Search"; focus: true }
        Row {
            spacing: Theme.spacingLarge
            Button { objectName: "plain"; text: "Cancel" }
            Button { objectName: "default"; text: "Save"; highlighted: true }
            Button { objectName: "flat"; text: "Done"; flat: true }
            Button { text: "Off"; enabled: false }
        }
        Row {
            spacing: Theme.spacingLarge
            Button { objectName: "destructive"; text: "Empty Trash"; ControlTone.tone: ControlTone.Destructive }
            Button { objectName: "accent"; text: "OK"; ControlTone.tone: ControlTone.Accent }
            Button { objectName: "destructiveOff"; text: "Revoke"; enabled: false; ControlTone.tone: ControlTone.Destructive }
            ToolButton { objectName: "accentTool"; icon.name: "chevron.right"; ControlTone.tone: ControlTone.Accent }
        }
        Row {
            spacing: Theme.spacingLarge
            ToolButton { objectName: "tool"; icon.name: "plus" }
            ToolButton { icon.name: "ellipsis.circle"; text: "More" }
            CheckBox { objectName: "check"; text: "Done"; checked: true }
            CheckBox { text: "Open" }
        }
        TextField { width: 220; text: "Off"; enabled: false }
        Row {
            spacing: Theme.spacingLarge
            Button { objectName: "link"; text: "Forgot password?"; ControlVariant.variant: ControlVariant.Link }
            TextField { objectName: "frameless"; width: 220; ControlVariant.variant: ControlVariant.Frameless }
        }
        TextArea { width: 220; placeholderText: "Notes" }
        ItemDelegate { objectName: "row"; width: 220; text: "Spring garden"; icon.name: "circle.dashed" }
        ItemDelegate { width: 220; text: "Home"; icon.name: "square.grid.2x2"; highlighted: true }
    }
    Menu {
        objectName: "menu"
        x: 300; y: 20
        MenuItem { text: "New Project"; icon.name: "circle.dashed" }
        MenuItem { text: "No symbol" }
        MenuSeparator {}
        MenuItem { objectName: "deleteEntry"; text: "Delete"; icon.name: "trash"; ControlTone.tone: ControlTone.Destructive }
        MenuItem { text: "Off"; enabled: false }
        MenuItem { action: Action { text: "Find…"; shortcut: "Ctrl+F" } }
    }
}
)";

class ControlStyle : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        app = std::make_unique<AppHarness>(
            AppHarness::memoryEnvironment(std::make_shared<ScriptedTransport>()));
        theme()->setDark(GetParam());
        QQmlComponent component(app->app().engine());
        component.setData(gallery, QUrl("qrc:/Quilm/ControlGallery.qml"));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        object.reset(component.create());
        window = qobject_cast<QQuickWindow*>(object.get());
        ASSERT_NE(window, nullptr);
        window->show();
        ASSERT_TRUE(AppHarness::waitFor([&] { return window->isExposed(); }));
    }

    Theme* theme() {
        return app->app().engine()->singletonInstance<Theme*>(qmlTypeId("Quilm", 1, 0, "Theme"));
    }
    QQuickItem* item(const char* name) { return AppHarness::find(window, name); }
    QImage picture() { return window->grabWindow(); }
    // The colour just outside an item's left edge, on its middle line: where the ring is drawn.
    QColor leftOf(QQuickItem* control) {
        const QPointF at = control->mapToScene(QPointF(0, control->height() / 2));
        return picture().pixelColor(int(at.x()) - 2, int(at.y()));
    }
    QColor violet() const { return GetParam() ? QColor(0x9D8CFF) : QColor(0x5B3DF5); }
    QColor paper() { return theme()->property("paper").value<QColor>(); }

    std::unique_ptr<AppHarness> app;
    std::unique_ptr<QObject> object;
    QQuickWindow* window = nullptr;
};

TEST_P(ControlStyle, PlainControlsTakeTheAppsLook) {
    EXPECT_EQ(QQuickStyle::name(), "QuilmStyle");
    QQuickItem* save = item("default");
    ASSERT_NE(save, nullptr);
    // The default button is filled with the tint, in the middle of its left half.
    const QPointF inside = save->mapToScene(QPointF(4, save->height() / 2));
    EXPECT_EQ(picture().pixelColor(inside.toPoint()).rgb(), violet().rgb());
    // Buttons are as tall as the theme's controls.
    EXPECT_EQ(item("plain")->height(), theme()->property("controlHeight").toInt());
}

// What an action means colours its title or symbol, a disabled one is grey whatever it means,
// and a row's symbol keeps its tint next to a title in the text colour.
TEST_P(ControlStyle, TonesColourTitlesAndSymbols) {
    enum Part { Symbol, Title };
    const struct {
        const char* control;
        Part part;
        const char* colour;
    } cases[] = {
        {"plain", Title, "text"},
        {"destructive", Title, "coral"},
        {"accent", Title, "violet"},
        {"flat", Title, "violet"},
        {"link", Title, "violet"},
        {"destructiveOff", Title, "disabledText"},
        {"accentTool", Symbol, "violet"},
        {"tool", Symbol, "muted"},
        {"row", Symbol, "violet"},
        {"row", Title, "text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + (c.part == Symbol ? " symbol" : " title"));
        QQuickItem* control = item(c.control);
        ASSERT_NE(control, nullptr);
        // The content: a row of the symbol and the title.
        QQuickItem* content = control->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(content, nullptr);
        ASSERT_FALSE(content->childItems().isEmpty());
        const QList<QQuickItem*> parts = content->childItems().at(0)->childItems();
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(parts.at(c.part)->property("color").value<QColor>(),
                  theme()->property(c.colour).value<QColor>());
    }
}

// A link is its title alone and a frameless field has no frame: both leave the paper round
// their text, where a standard button or field draws its frame, and their text starts at their
// leading edge, lined up with the text around them.
TEST_P(ControlStyle, LinksAndFramelessFieldsDrawNoFrame) {
    const QImage shot = picture();
    const struct {
        const char* control;
        bool framed;
    } cases[] = {{"plain", true}, {"field", true}, {"link", false}, {"frameless", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        QQuickItem* control = item(c.control);
        ASSERT_NE(control, nullptr);
        // The middle of the top edge, above the title's capitals.
        const QPointF edge = control->mapToScene(QPointF(control->width() / 2, 0));
        EXPECT_EQ(shot.pixelColor(int(edge.x()), int(edge.y())).rgb() != paper().rgb(), c.framed);
        EXPECT_EQ(control->property("leftPadding").toReal() == 0, !c.framed);
    }
    // A link takes no more height than its title.
    EXPECT_LT(item("link")->height(), theme()->property("controlHeight").toReal());
}

TEST_P(ControlStyle, TheFocusRingShowsOnlyForTheKeyboard) {
    ASSERT_TRUE(AppHarness::waitFor([&] { return item("field")->hasActiveFocus(); }));
    QQuickItem* plain = item("plain");
    EXPECT_EQ(leftOf(plain).rgb(), paper().rgb()) << "no ring before the button has the keyboard";

    QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_TRUE(AppHarness::waitFor([&] { return plain->hasActiveFocus(); }));
    EXPECT_EQ(leftOf(plain).rgb(), violet().rgb()) << "the ring after Tab";
    AppHarness::screenshot(window, GetParam() ? "controls-dark" : "controls-light");

    // The check box draws the ring around its box when Tab reaches it.
    QQuickItem* check = item("check");
    check->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_TRUE(check->property("visualFocus").toBool());
    QQuickItem* box = check->property("indicator").value<QQuickItem*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(leftOf(box).rgb(), violet().rgb());

    // A click gives the keyboard too, but shows no ring.
    QTest::mouseClick(
        window, Qt::LeftButton, {},
        plain->mapToScene(QPointF(plain->width() / 2, plain->height() / 2)).toPoint());
    ASSERT_TRUE(AppHarness::waitFor([&] { return plain->hasActiveFocus(); }));
    EXPECT_EQ(leftOf(plain).rgb(), paper().rgb()) << "no ring after a click";
}

TEST_P(ControlStyle, MenuTitlesLineUpAndShortcutsShow) {
    QObject* menu = AppHarness::findObject(window, "menu");
    ASSERT_NE(menu, nullptr);
    QMetaObject::invokeMethod(menu, "open");
    ASSERT_TRUE(AppHarness::waitFor([&] { return menu->property("opened").toBool(); }));
    QTest::qWait(50);
    AppHarness::screenshot(window, GetParam() ? "controls-menu-dark" : "controls-menu-light");

    auto entry = [&](int index) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item),
                                  Q_ARG(int, index));
        return item ? item->property("contentItem").value<QQuickItem*>() : nullptr;
    };
    // The content: the row of symbol and title, then the shortcut.
    auto title = [&](int index) { return entry(index)->childItems().at(0)->childItems().at(1); };
    auto titleX = [&](int index) { return title(index)->mapToScene(QPointF(0, 0)).x(); };
    auto shortcut = [&](int index) {
        return entry(index)->childItems().at(1)->property("text").toString();
    };
    ASSERT_NE(entry(0), nullptr);
    EXPECT_EQ(titleX(1), titleX(0)) << "an entry without a symbol keeps its room";
    EXPECT_EQ(shortcut(5),
              QKeySequence(QStringLiteral("Ctrl+F")).toString(QKeySequence::NativeText));
    EXPECT_EQ(shortcut(0), "");
    // A destructive entry's title is in the warning colour, an ordinary one in the text colour.
    EXPECT_EQ(title(3)->property("color").value<QColor>(),
              theme()->property("coral").value<QColor>());
    EXPECT_EQ(title(0)->property("color").value<QColor>(),
              theme()->property("text").value<QColor>());
}

INSTANTIATE_TEST_SUITE_P(Appearances, ControlStyle, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

} // namespace
} // namespace quilm::test
