// The sign-in views against a real quilm-server, driven like a user: create an account from the
// sign-in form, sign out, reset the password with the mailed code, sign in again, and revoke a
// second device from the devices sheet.

#include "AppHarness.h"
#include "RunTask.h"
#include "ServerProcess.h"
#include "ViewDriver.h"

#include "API/NetworkTransport.h"

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

constexpr char email[] = "zoe@example.com";

// The rows of the devices sheet that show, by objectName.
QStringList shownRows(const ViewDriver& ui, const QStringList& ids) {
    QStringList shown;
    for (const QString& id : ids) {
        if (ui.shows("device-" + id))
            shown << id;
    }
    return shown;
}

TEST(SignInFlow, CreateSignOutResetSignInAndRevokeADevice) {
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.error();
    auto transport = std::make_shared<NetworkTransport>();
    AppHarness app(AppHarness::memoryEnvironment(transport, std::nullopt, server.baseURL()));
    QQuickWindow* window = app.openWindow();
    ASSERT_NE(window, nullptr);
    ViewDriver ui(window);
    const auto signedIn = [&] { return AppHarness::find(window, "mainView") != nullptr; };
    const auto signedOut = [&] { return ui.shows("submit"); };
    ASSERT_TRUE(AppHarness::waitFor(signedOut));

    // An unknown e-mail turns the form into its create-account mode.
    ASSERT_TRUE(ui.type("email", email));
    ASSERT_TRUE(ui.type("password", "first password"));
    ASSERT_TRUE(ui.click("submit"));
    ASSERT_TRUE(ui.waitShows("no-account")) << ui.text("sign-in-problem").toStdString();
    EXPECT_EQ(ui.text("no-account"), QString("No account for %1 yet.").arg(email));

    // Creating the account signs the window in.
    ASSERT_TRUE(ui.click("submit"));
    ASSERT_TRUE(AppHarness::waitFor(signedIn)) << ui.text("sign-in-problem").toStdString();
    EXPECT_TRUE(app.session().isSignedIn());

    app.session().signOut();
    ASSERT_TRUE(AppHarness::waitFor(signedOut));

    // "Forgot password?" mails a code; the new password is saved and the form says so.
    ASSERT_TRUE(ui.type("email", email));
    ASSERT_TRUE(ui.click("forgot-password"));
    ASSERT_TRUE(ui.waitShows("reset-email"));
    EXPECT_EQ(ui.text("reset-email"), email);
    ASSERT_TRUE(ui.click("reset-submit"));
    ASSERT_TRUE(ui.waitShows("reset-code")) << ui.text("reset-problem").toStdString();
    const std::optional<std::string> code = server.latestResetCode(email);
    ASSERT_TRUE(code);
    ASSERT_TRUE(ui.type("reset-code", QString::fromStdString(*code)));
    ASSERT_TRUE(ui.type("reset-password", "second password"));
    ASSERT_TRUE(ui.click("reset-submit"));
    ASSERT_TRUE(ui.waitShows("sign-in-notice")) << ui.text("reset-problem").toStdString();
    EXPECT_EQ(ui.text("sign-in-notice"), "Password saved. Sign in with your new password.");
    EXPECT_TRUE(AppHarness::waitFor([&] { return !ui.shows("reset-code"); }));

    // The old password is refused, the new one signs in.
    ASSERT_TRUE(ui.type("password", "first password"));
    ASSERT_TRUE(ui.click("submit"));
    ASSERT_TRUE(ui.waitShows("sign-in-problem"));
    EXPECT_EQ(ui.text("sign-in-problem"), "That password is not right.");
    ASSERT_TRUE(ui.type("password", "second password"));
    ASSERT_TRUE(ui.click("submit"));
    ASSERT_TRUE(AppHarness::waitFor(signedIn)) << ui.text("sign-in-problem").toStdString();

    // A second device signs in through the API.
    const QUrl base(QString::fromStdString(server.baseURL()));
    const APIResult<SignedIn> phone =
        runTask(APIClient::logIn(base, email, "second password", "Phone", transport));
    ASSERT_TRUE(phone) << phone.error().message();
    const APIClient phoneClient(base, phone->token, transport);
    const auto phoneTokens = runTask(phoneClient.tokens());
    ASSERT_TRUE(phoneTokens) << phoneTokens.error().message();
    QStringList ids;
    QString phoneID;
    for (const DeviceToken& token : *phoneTokens) {
        ids << QString::fromStdString(token.id);
        if (token.current)
            phoneID = QString::fromStdString(token.id);
    }
    ASSERT_EQ(ids.size(), 2);
    ASSERT_FALSE(phoneID.isEmpty());

    // The devices sheet lists both, revokes the phone, and its row goes with the reload.
    ASSERT_NE(openDevicesSheet(app.app(), window), nullptr);
    ASSERT_TRUE(AppHarness::waitFor([&] { return shownRows(ui, ids).size() == 2; }));
    EXPECT_FALSE(ui.shows("api-tokens-section"));
    const QString thisID = ids[0] == phoneID ? ids[1] : ids[0];
    EXPECT_FALSE(ui.shows("revoke-" + thisID)) << "no button for this device";
    ASSERT_TRUE(ui.click("revoke-" + phoneID));
    ASSERT_TRUE(AppHarness::waitFor([&] { return shownRows(ui, ids) == QStringList{thisID}; }));
    EXPECT_FALSE(ui.shows("devices-problem"));
    EXPECT_FALSE(runTask(phoneClient.me())) << "the phone is signed out";
    EXPECT_TRUE(app.session().isSignedIn());
}

} // namespace
} // namespace quilm::test
