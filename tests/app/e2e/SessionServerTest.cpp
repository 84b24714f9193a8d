// The session against a real quilm-server, with the desktop keychain and snapshot files: create
// an account, keep the sign-in, sync, manage devices, sign out, and reset the password by the
// code the server mails.

#include "session/Session.h"

#include "AppHarness.h"
#include "RunTask.h"
#include "ServerProcess.h"

#include "API/NetworkTransport.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

constexpr char email[] = "mia@example.com";

// Builds the path the session's snapshot is expected at: the generic data location, a Quilm
// folder, then the credentials' cache name with ".json". The test checks that it exists after a
// flush and is gone after sign-out.
QString snapshotFile(const Credentials& credentials) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Quilm/" +
           QString::fromStdString(credentials.cacheName()) + ".json";
}

// Every test starts its own server and points QUILM_SERVER at it, so sessions from
// applicationSessionEnvironment talk to it, as the base URL check on the created credentials
// shows. TearDown clears the variable and the keychain again, so no stored sign-in carries into
// the next test.
class SessionServerTest : public ::testing::Test {
protected:
    ServerProcess server;
    std::shared_ptr<HTTPTransport> transport = std::make_shared<NetworkTransport>();

    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.error();
        qputenv("QUILM_SERVER", QByteArray::fromStdString(server.baseURL()));
        // Emptied first, so a keychain entry left by an earlier run cannot make the new Session
        // start signed in.
        KeychainCredentials().remove();
    }
    void TearDown() override {
        qunsetenv("QUILM_SERVER");
        KeychainCredentials().remove();
    }

    // A client of the account's own, as another device would have.
    APIClient other(const std::string& token) const {
        return APIClient(QUrl(QString::fromStdString(server.baseURL())), token, transport);
    }
};

TEST_F(SessionServerTest, CreateSyncManageDevicesAndSignOut) {
    auto session = std::make_unique<Session>(applicationSessionEnvironment());
    ASSERT_FALSE(session->isSignedIn());

    // With create false, an unknown e-mail fails with noAccount instead of making the account.
    const SignInResult<Credentials> absent = runTask(session->enter(email, "horse battery", false));
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().kind(), SignInError::Kind::noAccount);

    // The e-mail is padded with spaces, yet emailText later gives the bare address.
    const SignInResult<Credentials> created =
        runTask(session->enter(std::string(" ") + email + " ", "horse battery", true));
    ASSERT_TRUE(created) << created.error().errorDescription();
    EXPECT_EQ(created->baseURL.toString().toStdString(), server.baseURL());
    // enter only returns credentials. The keychain stays empty until persist stores them.
    EXPECT_FALSE(KeychainCredentials().load()) << "nothing is kept before persist";
    ASSERT_TRUE(session->persist(*created));
    EXPECT_EQ(KeychainCredentials().load(), *created);
    ASSERT_TRUE(AppHarness::waitFor([&] { return session->email().has_value(); }));
    EXPECT_EQ(session->emailText(), email);

    // The store syncs its edits with the server.
    QuilmStore* store = session->store();
    const QuilmTask added = store->addTask(TaskDraft("Water the basil"));
    // All three must hold at once: an empty outbox, no sync running and an idle state. Only then
    // is the task read back through a second client that holds the same token.
    ASSERT_TRUE(AppHarness::waitFor([&] {
        return store->outbox().empty() && !store->isSyncing() &&
               store->syncState() == SyncState::idle();
    })) << "sync state "
        << static_cast<int>(store->syncState().kind());
    const APIResult<std::vector<QuilmTask>> onServer = runTask(other(created->token).tasks({}));
    ASSERT_TRUE(onServer) << onServer.error().message();
    ASSERT_EQ(onServer->size(), 1u);
    EXPECT_EQ(onServer->front().id, added.id);
    // Saves run on the store's writer thread.
    store->flush();
    EXPECT_TRUE(QFileInfo::exists(snapshotFile(*created)));

    // A second device signs in; this one lists and revokes it.
    const APIResult<SignedIn> phone =
        runTask(APIClient::enter({email, "horse battery", false, "UTC", "Phone"},
                                 QUrl(QString::fromStdString(server.baseURL())), transport));
    ASSERT_TRUE(phone) << phone.error().message();
    // The server lists two tokens here: this session's, which is flagged current and named Linux,
    // and the phone's.
    const auto devices = runTask(session->tokens());
    ASSERT_TRUE(devices) << devices.error().errorDescription();
    ASSERT_EQ(devices->size(), 2u);
    const auto current = std::ranges::find_if(*devices, &DeviceToken::current);
    const auto phoneRow =
        std::ranges::find_if(*devices, [](const DeviceToken& t) { return !t.current; });
    ASSERT_NE(current, devices->end());
    ASSERT_NE(phoneRow, devices->end());
    EXPECT_EQ(current->name, "Linux");
    EXPECT_EQ(phoneRow->name, "Phone");
    // After the revoke, the phone's own token is refused with 401 and the list shrinks to one.
    ASSERT_TRUE(runTask(session->revokeToken(*phoneRow)));
    EXPECT_EQ(runTask(other(phone->token).me()).error().status(), 401);
    EXPECT_EQ(runTask(session->tokens())->size(), 1u);

    // The next start is signed in from the keychain.
    session = std::make_unique<Session>(applicationSessionEnvironment());
    ASSERT_TRUE(session->isSignedIn());
    EXPECT_EQ(session->store()->tasks().count(added.id), 1u);

    session->signOut();
    EXPECT_FALSE(session->isSignedIn());
    EXPECT_FALSE(KeychainCredentials().load());
    // Sign-out clears the keychain and deletes this account's snapshot file right away.
    EXPECT_FALSE(QFileInfo::exists(snapshotFile(*created)));
    // The logout reaches the server in the background.
    bool loggedOut = false;
    ASSERT_TRUE(AppHarness::waitFor([&] {
        // Once a 401 has been seen, the flag stops further me() calls and the wait ends.
        if (!loggedOut) {
            const APIResult<Account> me = runTask(other(created->token).me());
            loggedOut = !me && me.error().status() == 401;
        }
        return loggedOut;
    }));
}

TEST_F(SessionServerTest, PasswordResetByTheMailedCode) {
    Session session(applicationSessionEnvironment());
    // The account is created but never persisted, so later failures concern only the server.
    ASSERT_TRUE(runTask(session.enter(email, "old password", true)));

    // The leading tab is accepted; the server still records a code under the bare address.
    ASSERT_TRUE(runTask(session.forgotPassword(std::string("\t") + email)));
    const std::optional<std::string> code = server.latestResetCode(email);
    ASSERT_TRUE(code);
    // A made-up code fails with the expired-or-used message rather than a generic error.
    const SignInResult<void> wrong = runTask(session.resetPassword("000000000", "new password"));
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().errorDescription(),
              "That code has expired or was already used. Ask for a new one.");
    const SignInResult<void> reset =
        runTask(session.resetPassword(" " + *code + " ", "new password"));
    ASSERT_TRUE(reset) << reset.error().errorDescription();
    EXPECT_FALSE(session.isSignedIn());

    // The old password now fails with its own message, and the new one signs in.
    const SignInResult<Credentials> old = runTask(session.enter(email, "old password", false));
    ASSERT_FALSE(old);
    EXPECT_EQ(old.error().errorDescription(), "That password is not right.");
    EXPECT_TRUE(runTask(session.enter(email, "new password", false)));
}

} // namespace
} // namespace quilm::test
