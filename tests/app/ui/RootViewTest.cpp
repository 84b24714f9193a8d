// The root view follows the session: the sign-in content while signed out, the main content
// while signed in.
#include "AppHarness.h"
#include "ScriptedTransport.h"

#include "scene/Scene.h"
#include "session/SignInReadAhead.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QtQml/private/qqmlengine_p.h>

#include <vector>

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

// The app's start: the stored account's store is made on another thread while the window is made
// for it, and the window shows only once the main content holds that store.
TEST(RootView, AStoredSignInReadAheadShowsItsWindowOnlyWithTheStore) {
    Credentials stored{QUrl("http://quilm.test"), "tok", std::string("acct")};
    auto transport = std::make_shared<ScriptedTransport>();
    transport->setHandler([](const HTTPRequest&) { return ScriptedTransport::json(503, "{}"); });
    AppHarness app(readSignInAhead(AppHarness::memoryEnvironment(transport, stored)));
    EXPECT_TRUE(app.session().isRestoring());
    EXPECT_FALSE(app.session().isSignedIn());
    std::vector<bool> shownWhenTheStoreCame;
    QObject::connect(&app.session(), &Session::storeChanged, [&] {
        for (const QPointer<QQuickWindow>& window : app.app().windows())
            shownWhenTheStoreCame.push_back(window && window->isVisible());
    });

    QQuickWindow* window = app.openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(shownWhenTheStoreCame, std::vector<bool>{false});
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(app.session().isRestoring());
    ASSERT_TRUE(app.session().isSignedIn());
    EXPECT_NE(AppHarness::find(window, "mainView"), nullptr);
    EXPECT_EQ(AppHarness::find(window, "signInView"), nullptr) << "never the sign-in form";
    auto* scene = window->property("scene").value<Scene*>();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->store(), app.session().store());
}

// Each showing of an account has a scene of its own, published to the window for its menu bar:
// a sign-in after a sign-out starts at Today again, and the content that gave way (still alive
// for a while, hidden) does not follow the new account.
TEST(RootView, EachSignInHasASceneOfItsOwn) {
    const Credentials stored{QUrl("http://quilm.test"), "tok", std::string("acct")};
    auto transport = std::make_shared<ScriptedTransport>();
    transport->setHandler([](const HTTPRequest&) { return ScriptedTransport::json(503, "{}"); });
    AppHarness app(AppHarness::memoryEnvironment(transport, stored));
    QQuickWindow* window = app.openWindow();
    ASSERT_NE(window, nullptr);
    const auto sceneOf = [&] { return window->property("scene").value<Scene*>(); };
    const QPointer<Scene> first = sceneOf();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->store(), app.session().store());
    first->state()->show(SidebarItem::forList(ListKind::someday));

    app.session().signOut();
    ASSERT_TRUE(AppHarness::waitFor([&] { return AppHarness::find(window, "signInView"); }));
    EXPECT_EQ(sceneOf(), nullptr) << "the menu commands have nothing to act on";

    ASSERT_TRUE(app.session().persist(stored));
    ASSERT_TRUE(AppHarness::waitFor([&] { return AppHarness::find(window, "mainView"); }));
    Scene* second = sceneOf();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.data());
    EXPECT_EQ(second->store(), app.session().store());
    EXPECT_EQ(second->state()->selection(), SidebarItem::forList(ListKind::today));
    EXPECT_TRUE(!first || first->store() != app.session().store());
}

// A window compiles the views it shows, not those it might show later: the start of the app
// waits for every file its window names. The editor is compiled ahead once the window shows, so
// that the first row to open does not wait for it.
TEST(RootView, AWindowCompilesOnlyTheViewsItShows) {
    const auto compiled = [](AppHarness& app, const char* file) {
        return QQmlEnginePrivate::get(app.app().engine())
            ->typeLoader.isTypeLoaded(QUrl(QStringLiteral("qrc:/Quilm/") + QLatin1String(file)));
    };
    const Credentials stored{QUrl("http://quilm.test"), "tok", std::string("acct")};
    auto transport = std::make_shared<ScriptedTransport>();
    transport->setHandler([](const HTTPRequest&) { return ScriptedTransport::json(503, "{}"); });
    const struct {
        std::optional<Credentials> stored;
        std::vector<const char*> shown;
        std::vector<const char*> notYet;
        std::vector<const char*> ahead;
    } cases[] = {
        {stored,
         {"MainView.qml", "SidebarView.qml", "TaskListView.qml", "TaskRow.qml"},
         {"SignInView.qml", "ForgotPasswordSheet.qml", "DevicesSheet.qml", "ConfirmDialog.qml",
          "LogbookHeader.qml", "TrashHeader.qml", "SearchHeader.qml", "ProjectHeader.qml",
          "AreaHeader.qml"},
         {"TaskEditor.qml"}},
        {std::nullopt, {"SignInView.qml"}, {"TaskEditor.qml", "ForgotPasswordSheet.qml"}, {}},
    };
    for (const auto& c : cases) {
        AppHarness app(readSignInAhead(AppHarness::memoryEnvironment(transport, c.stored)));
        QQuickWindow* window = app.openWindow();
        ASSERT_NE(window, nullptr);
        for (const char* file : c.shown)
            EXPECT_TRUE(compiled(app, file)) << file << (c.stored ? " signed in" : " signed out");
        for (const char* file : c.notYet)
            EXPECT_FALSE(compiled(app, file)) << file << (c.stored ? " signed in" : " signed out");
        for (const char* file : c.ahead)
            EXPECT_TRUE(AppHarness::waitFor([&] { return compiled(app, file); })) << file;
    }
}

} // namespace
} // namespace quilm::test
