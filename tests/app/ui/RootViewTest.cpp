// The root view follows the session: the sign-in content while signed out, the main content
// while signed in.
#include "AppHarness.h"
#include "ScriptedTransport.h"

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

TEST(RootView, FirstStartShowsTheSignInFormInADefaultSizedWindow) {
    AppHarness app(AppHarness::memoryEnvironment(std::make_shared<ScriptedTransport>()));
    QQuickWindow* window = app.openWindow();
    ASSERT_NE(window, nullptr);
    // 980 x 680 of content, the menu bar above it.
    auto* menuBar = window->property("menuBar").value<QQuickItem*>();
    ASSERT_NE(menuBar, nullptr);
    EXPECT_EQ(window->width(), 980);
    EXPECT_EQ(window->height() - menuBar->height(), 680);
    EXPECT_NE(AppHarness::find(window, "signInView"), nullptr);
    EXPECT_EQ(AppHarness::find(window, "mainView"), nullptr);
}

TEST(RootView, StoredCredentialsShowTheMainContentOnToday) {
    Credentials stored{QUrl("http://quilm.test"), "tok", std::string("acct")};
    auto transport = std::make_shared<ScriptedTransport>();
    transport->setHandler([](const HTTPRequest&) { return ScriptedTransport::json(503, "{}"); });
    AppHarness app(AppHarness::memoryEnvironment(transport, stored));
    QQuickWindow* window = app.openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(AppHarness::find(window, "mainView"), nullptr);
    EXPECT_EQ(AppHarness::find(window, "signInView"), nullptr);

    app.session().signOut();
    EXPECT_TRUE(AppHarness::waitFor([&] { return AppHarness::find(window, "signInView"); }));
}

} // namespace
} // namespace quilm::test
