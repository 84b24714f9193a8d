// One app per user: a later launch of the real binary hands over to the running one, which opens
// one more window, and exits 0; a crashed app's leftovers do not stop the next start.
#include "AppHarness.h"
#include "AppProcess.h"

#include "app/SingleInstance.h"

#include <QLocalSocket>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QThread>

#include <unistd.h>

namespace quilm::test {
namespace {

class SingleInstance : public ::testing::Test {
protected:
    QTemporaryDir runtime;
    QTemporaryDir data;
    QProcessEnvironment environment() const {
        return AppProcess::environment(runtime.path(), data.path());
    }
    // Starts the app and waits until it listens for later launches.
    void startFirst(AppProcess& app) {
        app.start();
        const QString socket = runtime.path() + QStringLiteral("/quilm-%1").arg(::getuid());
        // A socket left by a dead app refuses; the live one accepts.
        ASSERT_TRUE(AppHarness::waitFor([&] {
            QLocalSocket probe;
            probe.connectToServer(socket);
            return probe.waitForConnected(200);
        })) << app.output().toStdString();
    }
    // Launches the binary once more and waits for it to hand over.
    std::optional<int> launchAgain() {
        AppProcess later(environment());
        later.start();
        const std::optional<int> code = later.waitForExit();
        if (code != 0)
            ADD_FAILURE() << "the later launch said: " << later.output().toStdString();
        return code;
    }
};

TEST_F(SingleInstance, ALaterLaunchOpensAWindowInTheRunningAppAndExitsZero) {
    AppProcess first(environment());
    startFirst(first);
    EXPECT_EQ(launchAgain(), 0);
    EXPECT_TRUE(first.waitForOutput("Opened a window for another launch; 2 open"))
        << first.output().toStdString();
    EXPECT_EQ(launchAgain(), 0);
    EXPECT_TRUE(first.waitForOutput("Opened a window for another launch; 3 open"))
        << first.output().toStdString();
}

TEST_F(SingleInstance, ACrashedAppDoesNotBlockTheNextStart) {
    {
        AppProcess crashed(environment());
        startFirst(crashed);
        crashed.kill();
    }
    AppProcess next(environment());
    // The dead app's lock and socket are still there.
    startFirst(next);
    EXPECT_EQ(launchAgain(), 0);
    EXPECT_TRUE(next.waitForOutput("Opened a window for another launch; 2 open"))
        << next.output().toStdString();
}

// A running app that is busy (a keychain prompt, say) takes later launches' requests but does
// not answer them. Here the test process plays that app: its event loop stands still for as
// long as the case says, then turns again.
TEST_F(SingleInstance, ABusyAppOpensOneWindowPerLaunchThatWaitedAndNoneForOneThatGaveUp) {
    quilm::SingleInstance running(runtime.path());
    ASSERT_EQ(running.start(), quilm::SingleInstance::Start::primary);
    ASSERT_TRUE(running.listen());
    int windows = 0;
    QObject::connect(&running, &quilm::SingleInstance::windowRequested, [&] { ++windows; });

    struct Case {
        const char* name;
        std::chrono::seconds busy; // the later launch waits 10 s
        std::optional<int> exitCode;
        int windows;
    } cases[] = {
        {"busy longer than the launch waits", std::chrono::seconds(25), 1, 0},
        {"busy for a while", std::chrono::seconds(6), 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windows = 0;
        AppProcess later(environment());
        later.start();
        // Blocks on the launch alone: nothing else of this process runs meanwhile.
        std::optional<int> code = later.waitForExit(c.busy);
        if (!code) {
            ASSERT_TRUE(
                AppHarness::waitFor([&] { return later.finished(); }, std::chrono::seconds(60)));
            code = later.waitForExit(std::chrono::seconds(1));
        }
        EXPECT_EQ(code, c.exitCode) << later.output().toStdString();
        // A launch that waits on a settled app hands over at once; by then the earlier
        // requests have all been read. This process answers it, so its events keep turning.
        AppProcess settled(environment());
        settled.start();
        ASSERT_TRUE(
            AppHarness::waitFor([&] { return settled.finished(); }, std::chrono::seconds(60)));
        EXPECT_EQ(settled.waitForExit(std::chrono::seconds(1)), 0)
            << settled.output().toStdString();
        ASSERT_TRUE(AppHarness::waitFor([&] { return windows >= c.windows + 1; }));
        AppHarness::waitFor([] { return false; }, std::chrono::seconds(1));
        EXPECT_EQ(windows, c.windows + 1);
    }
}

} // namespace
} // namespace quilm::test
