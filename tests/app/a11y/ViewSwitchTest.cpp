// A window read by a screen reader while it switches between the sign-in form and the main
// window, back and forth, against a real quilm-server. Qt's AT-SPI bridge answers the reader's
// requests on the main thread, some of them queued from before a switch: the app must survive
// every one of them.
#include "AppHarness.h"
#include "AtSpiClient.h"
#include "RunTask.h"
#include "ServerProcess.h"
#include "ViewDriver.h"

#include "API/NetworkTransport.h"

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

TEST(ViewSwitchUnderAScreenReader, SignUpThenSignOutAndInManyTimes) {
    ASSERT_TRUE(AtSpiClient::bridgeExpected()) << "run under tests/app/a11y/with-atspi.sh";
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.error();
    AppHarness app(AppHarness::memoryEnvironment(std::make_shared<NetworkTransport>(), std::nullopt,
                                                 server.baseURL()));
    QQuickWindow* window = app.openWindow();
    ASSERT_NE(window, nullptr);
    ViewDriver ui(window);
    const auto signedIn = [&] { return AppHarness::find(window, "mainView") != nullptr; };
    const auto signedOut = [&] { return ui.shows("submit"); };
    ASSERT_TRUE(AppHarness::waitFor(signedOut));

    AtSpiClient reader;
    ASSERT_TRUE(reader.startWalking()) << reader.output().toStdString();
    ASSERT_TRUE(reader.waitForPasses(1)) << reader.output().toStdString();

    // Signs in as the form does. A reader that listens for keys holds typed keys back (Qt's
    // bridge asks the registry about each one first), so the test does not type.
    const auto enter = [&](bool create) {
        const SignInResult<Credentials> entered =
            runTask(app.session().enter("kit@example.com", "a long password", create));
        if (!entered)
            return ::testing::AssertionFailure() << entered.error().errorDescription();
        if (!app.session().persist(*entered))
            return ::testing::AssertionFailure() << "not persisted";
        return ::testing::AssertionSuccess();
    };
    ASSERT_TRUE(enter(true));
    ASSERT_TRUE(AppHarness::waitFor(signedIn));

    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        // The reader is mid-walk over the main window when it goes, and the other way round.
        ASSERT_TRUE(reader.waitForReading()) << reader.output().toStdString();
        app.session().signOut();
        ASSERT_TRUE(AppHarness::waitFor(signedOut));
        ASSERT_TRUE(reader.waitForReading()) << reader.output().toStdString();
        ASSERT_TRUE(enter(false));
        ASSERT_TRUE(AppHarness::waitFor(signedIn));
    }
    ASSERT_TRUE(reader.waitForPasses(reader.passes() + 1)) << reader.output().toStdString();
    EXPECT_TRUE(reader.stop()) << "the reader ended by itself: " << reader.output().toStdString();
}

} // namespace
} // namespace quilm::test

namespace quilm::test {
namespace {

TEST(ViewSwitchUnderAScreenReader, AWindowGoesAwayWhileBeingRead) {
    ASSERT_TRUE(AtSpiClient::bridgeExpected()) << "run under tests/app/a11y/with-atspi.sh";
    auto app = std::make_unique<AppHarness>(
        AppHarness::memoryEnvironment(std::make_shared<NetworkTransport>()));
    QQuickWindow* window = app->openWindow();
    ASSERT_NE(window, nullptr);
    AtSpiClient reader;
    ASSERT_TRUE(reader.startWalking()) << reader.output().toStdString();
    ASSERT_TRUE(reader.waitForPasses(2)) << reader.output().toStdString();
    QPointer<QQuickWindow> open(window);
    window->close();
    ASSERT_TRUE(AppHarness::waitFor([&] { return open.isNull(); }));
    ASSERT_TRUE(reader.waitForPasses(reader.passes() + 2)) << reader.output().toStdString();
    // The app goes with its last window.
    app->openWindow();
    ASSERT_TRUE(reader.waitForPasses(reader.passes() + 2)) << reader.output().toStdString();
    app.reset();
    ASSERT_TRUE(reader.waitForPasses(reader.passes() + 1)) << reader.output().toStdString();
}

} // namespace
} // namespace quilm::test
