// One app per user: a later launch of the real binary hands over to the running one, which opens
// one more window, and exits 0; a crashed app's leftovers do not stop the next start.
#include "AppProcess.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

class SingleInstance : public ::testing::Test {
protected:
    QTemporaryDir runtime;
    QTemporaryDir data;
    QProcessEnvironment environment() const {
        return AppProcess::environment(runtime.path(), data.path());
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
    first.start();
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
        crashed.start();
        // Up and listening once it has served a later launch.
        ASSERT_EQ(launchAgain(), 0);
        crashed.kill();
    }
    AppProcess next(environment());
    next.start();
    EXPECT_EQ(launchAgain(), 0);
    EXPECT_TRUE(next.waitForOutput("Opened a window for another launch; 2 open"))
        << next.output().toStdString();
}

} // namespace
} // namespace quilm::test
