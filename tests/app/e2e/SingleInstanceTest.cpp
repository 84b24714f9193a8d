// One app per user: a later launch of the real binary hands over to the running one, which opens
// one more window, and exits 0; a crashed app's leftovers do not stop the next start.
#include "AppHarness.h"
#include "AppProcess.h"

#include <QLocalSocket>

#include <QTemporaryDir>

#include <gtest/gtest.h>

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

} // namespace
} // namespace quilm::test
