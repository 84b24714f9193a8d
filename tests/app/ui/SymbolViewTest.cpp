// Symbol.qml draws the table's icons through the app's engine, tinted and at its size; the
// gallery of every symbol is saved in light and dark for a look.
#include "AppHarness.h"
#include "ScriptedTransport.h"
#include "app/Symbols.h"
#include "app/Theme.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

const char* const gallery = R"(
import QtQuick
import QtQuick.Controls
import Quilm

Window {
    id: window
    required property var names
    width: 640; height: 560
    color: Theme.paper
    Symbol { objectName: "probe"; name: "checkmark.circle.fill"; color: Theme.violet; size: 24 }
    Grid {
        x: 12; y: 40; columns: 2; columnSpacing: 24; rowSpacing: 4
        Repeater {
            model: window.names
            Row {
                spacing: 8
                Symbol { name: modelData; color: Theme.color(["sky", "sun", "coral", "violet",
                         "pink", "leaf", "muted", "text"][index % 8]); size: 18 }
                Label { text: modelData; font: Theme.font(13, Theme.Regular); color: Theme.text }
            }
        }
    }
}
)";

class SymbolView : public ::testing::TestWithParam<bool> {};

TEST_P(SymbolView, DrawsEverySymbolInItsColour) {
    const bool dark = GetParam();
    AppHarness app(AppHarness::memoryEnvironment(std::make_shared<ScriptedTransport>()));
    QQmlComponent component(app.app().engine());
    component.setData(gallery, QUrl("qrc:/Quilm/SymbolGallery.qml"));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    app.app().engine()->singletonInstance<Theme*>(qmlTypeId("Quilm", 1, 0, "Theme"))->setDark(dark);
    std::unique_ptr<QObject> object(
        component.createWithInitialProperties({{"names", symbolNames()}}));
    auto* window = qobject_cast<QQuickWindow*>(object.get());
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(AppHarness::waitFor([&] { return window->isExposed(); }));
    QQuickItem* probe = AppHarness::find(window, "probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->width(), 24);

    const QString path = AppHarness::screenshot(window, dark ? "symbols-dark" : "symbols-light");
    const QImage picture(path);
    ASSERT_FALSE(picture.isNull());
    // The disc of the filled check, a little above its centre, in the palette's violet.
    const QColor violet = dark ? QColor(0x9D8CFF) : QColor(0x5B3DF5);
    EXPECT_EQ(picture.pixelColor(12, 5).rgb(), violet.rgb());
    // The check itself lets the paper through.
    EXPECT_EQ(picture.pixelColor(10, 14).rgb(), (dark ? QColor(0x17161A) : QColor(0xFBFAF7)).rgb());
}

INSTANTIATE_TEST_SUITE_P(Appearances, SymbolView, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

} // namespace
} // namespace quilm::test
