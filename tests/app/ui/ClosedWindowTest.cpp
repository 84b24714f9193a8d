// A closed window goes away with its content (and the sync loop its main view runs); the other
// windows and the session stay.
#include "AppHarness.h"
#include "ScriptedTransport.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

TEST(ClosedWindow, GoesAwayWhileTheOthersStay) {
    Credentials stored{QUrl("http://quilm.test"), "tok", std::string("acct")};
    auto transport = std::make_shared<ScriptedTransport>();
    transport->setHandler([](const HTTPRequest&) { return ScriptedTransport::json(503, "{}"); });
    AppHarness app(AppHarness::memoryEnvironment(transport, stored));
    QPointer<QQuickWindow> first = app.openWindow();
    QPointer<QQuickWindow> second = app.openWindow();
    ASSERT_TRUE(first && second);
    QPointer<QQuickItem> content = AppHarness::find(first, "mainView");
    ASSERT_TRUE(content);

    first->close();
    EXPECT_TRUE(AppHarness::waitFor([&] { return first.isNull() && content.isNull(); }));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isVisible());
    EXPECT_NE(AppHarness::find(second, "mainView"), nullptr);
    EXPECT_TRUE(app.session().isSignedIn());
}

} // namespace
} // namespace quilm::test
