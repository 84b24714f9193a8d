// The main window's sync loop and activation handling, on a short interval: a sync at once, the
// next one an interval after the previous returned, none after the window's content is gone,
// and on activation the day recounted before the extra sync goes out.
#include "viewmodels/MainWindowModel.h"

#include "AccountFixture.h"
#include "AppHarness.h"
#include "ScriptedTransport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>

namespace quilm::test {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view emptyPull =
    R"({"rev":1,"full":false,"tasks":[],"projects":[],"areas":[],"headings":[]})";

class MainWindowModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        transport->setHandler([this](const HTTPRequest&) {
            pullDays.push_back(account.store->today().rawValue());
            ScriptedTransport::Step step = ScriptedTransport::json(200, emptyPull);
            step.delay = replyDelay;
            return step;
        });
        account.transport = transport;
        account.open();
    }

    std::size_t pulls() const { return transport->requests().size(); }

    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    AccountFixture account;
    std::chrono::milliseconds replyDelay{0};
    // today() of the store at each pull.
    std::vector<std::string> pullDays;
};

TEST_F(MainWindowModelTest, SyncsAtOnceThenAnIntervalAfterEachSyncReturned) {
    replyDelay = 150ms;
    auto model = std::make_unique<MainWindowModel>();
    model->setSyncInterval(100);
    QElapsedTimer clock;
    clock.start();
    model->setStore(account.store.get());
    EXPECT_EQ(pulls(), 1u) << "the first sync starts at once";

    ASSERT_TRUE(AppHarness::waitFor([&] { return pulls() >= 3; }, 5s));
    // Two replies of 150 ms and two pauses of 100 ms came before the third pull.
    EXPECT_GE(clock.elapsed(), 2 * 150 + 100);

    model.reset();
    const std::size_t seen = pulls();
    EXPECT_FALSE(AppHarness::waitFor([&] { return pulls() > seen + 0; }, 600ms))
        << "a closed window's loop starts no further sync";
}

TEST_F(MainWindowModelTest, ActivationRecountsTheDayThenSyncsOnce) {
    MainWindowModel model;
    model.setActive(true); // the first value: nothing happens
    model.setStore(account.store.get());
    ASSERT_TRUE(AppHarness::waitFor([&] { return pulls() == 1; }, 2s));
    EXPECT_EQ(pullDays.back(), "2025-03-04");

    model.setActive(false);
    EXPECT_EQ(pulls(), 1u) << "going to the background does nothing";
    account.clock.advanceMs(24 * 3600 * 1000);
    model.setActive(true);
    EXPECT_EQ(account.store->today(), Day("2025-03-05"));
    ASSERT_TRUE(AppHarness::waitFor([&] { return pulls() == 2; }, 2s));
    EXPECT_EQ(pullDays.back(), "2025-03-05");
}

TEST_F(MainWindowModelTest, TheFirstActivityValueOnlyRecordsWhereItStarts) {
    MainWindowModel model;
    model.setSyncInterval(60000);
    model.setStore(account.store.get());
    ASSERT_TRUE(AppHarness::waitFor([&] { return pulls() == 1; }, 2s));
    model.setActive(true);
    EXPECT_FALSE(AppHarness::waitFor([&] { return pulls() > 1; }, 200ms));
}

} // namespace
} // namespace quilm::test
