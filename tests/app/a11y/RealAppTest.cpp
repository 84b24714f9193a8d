// The real app binary on a real X server against a real quilm-server, used as a person uses it:
// keyboard and mouse through XTest, every control found over AT-SPI as a screen reader finds
// it, and screen readers walking its tree meanwhile.
#include "AppHarness.h"
#include "AppProcess.h"
#include "AtSpiClient.h"
#include "ServerProcess.h"

#include "session/CredentialStore.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

namespace quilm::test {
namespace {

const QString app = QStringLiteral("Quilm");
const QString password = QStringLiteral("a long password");

QStringList signInSteps(const QString& email) {
    return {"focus text/Email", "key " + email, "focus password text/Password", "key " + password,
            "key Return"};
}

class RealApp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(AtSpiClient::bridgeExpected()) << "run under tests/app/a11y/with-atspi.sh";
        ASSERT_TRUE(server.start()) << server.error();
        // The app keeps its sign-in in the keyring this test program shares with it.
        KeychainCredentials().remove();
        environment = AppProcess::environment(runtime.path(), data.path());
        environment.insert("QUILM_SERVER", QString::fromStdString(server.baseURL()));
        environment.insert("QT_QPA_PLATFORM", "xcb");
    }
    void TearDown() override { KeychainCredentials().remove(); }

    // Does the steps in the app; a failure names the step and what the app said.
    ::testing::AssertionResult drive(AppProcess& process, const QStringList& steps) {
        QString transcript;
        if (AtSpiClient::drive(steps, app, &transcript))
            return ::testing::AssertionSuccess();
        const std::optional<QStringList> tree =
            process.finished() ? std::nullopt : AtSpiClient::dump(app);
        return ::testing::AssertionFailure()
               << transcript.toStdString() << "\nthe app "
               << (process.finished() ? "has ended" : "still runs") << " and said:\n"
               << process.output().toStdString() << "\nIts windows show:\n"
               << tree.value_or(QStringList{}).join(u'\n').toStdString();
    }

    // Creates the account on the sign-in form and waits for the main window.
    ::testing::AssertionResult signUp(AppProcess& process, const QString& email) {
        return drive(process,
                     signInSteps(email) + QStringList{"wait push button/Create account",
                                                      "key Return", "wait text/New To-Do"});
    }

    // Every snapshot file under the app's data folder, read whole.
    QString snapshots() const {
        QString text;
        for (QDirIterator it(data.path(), {QStringLiteral("*.json")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    ServerProcess server;
    QTemporaryDir runtime;
    QTemporaryDir data;
    QProcessEnvironment environment;
};

TEST_F(RealApp, QuitByItsShortcutClosesEveryWindowSavesAndExitsZero) {
    AppProcess quilm(environment);
    quilm.start();
    ASSERT_TRUE(signUp(quilm, "quit@example.com"));
    // A later launch opens a second window in the running app.
    AppProcess later(environment);
    later.start();
    ASSERT_EQ(later.waitForExit(), 0) << later.output().toStdString();
    ASSERT_TRUE(quilm.waitForOutput("2 open")) << quilm.output().toStdString();
    ASSERT_TRUE(AppHarness::waitFor(
        [&] {
            const std::optional<QStringList> tree = AtSpiClient::dump(app);
            return tree && tree->filter(QRegularExpression("\ttext\tNew To-Do$")).size() == 2;
        },
        std::chrono::seconds(60)))
        << "the second window does not show the main window";

    // A new to-do, and Quit straight after it.
    ASSERT_TRUE(drive(quilm, {"key ctrl+n", "key Buy lemons", "key Return",
                              "wait list item/Buy lemons", "key ctrl+q"}));
    EXPECT_EQ(quilm.waitForExit(std::chrono::seconds(60)), 0) << quilm.output().toStdString();
    EXPECT_TRUE(snapshots().contains("Buy lemons"));
}

// Screen readers walk the window while it switches between the main window and the sign-in
// form: requests queued from before a switch reach views that gave way. Three readers and real
// typing make the race likely within a few rounds; the app must survive them all and still
// quit cleanly while being read.
TEST_F(RealApp, SwitchingViewsUnderScreenReadersNeverCrashes) {
    AppProcess quilm(environment);
    quilm.start();
    std::array<AtSpiClient, 3> readers;
    for (AtSpiClient& reader : readers)
        ASSERT_TRUE(reader.startWalking(app)) << quilm.output().toStdString();
    ASSERT_TRUE(signUp(quilm, "switch@example.com"));

    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(drive(
            quilm, QStringList{"click push button/Account", "click menu item/Sign Out"} +
                       signInSteps("switch@example.com") + QStringList{"wait text/New To-Do"}));
    }
    ASSERT_FALSE(quilm.finished()) << quilm.output().toStdString();
    AtSpiClient& reader = readers.front();
    ASSERT_TRUE(reader.waitForPasses(reader.passes() + 1)) << reader.output().toStdString();
    ASSERT_TRUE(drive(quilm, {"key ctrl+q"}));
    EXPECT_EQ(quilm.waitForExit(std::chrono::seconds(60)), 0) << quilm.output().toStdString();
}

} // namespace
} // namespace quilm::test
