// The sign-in read ahead at start: the session's first load of the credentials and of that
// account's snapshot take what was read; everything else reaches the real keychain and storage.

#include "session/SignInReadAhead.h"

#include "MemoryCredentialStore.h"
#include "Model/SnapshotStorage.h"
#include "ScriptedTransport.h"

#include <gtest/gtest.h>

#include <map>

namespace quilm::test {
namespace {

const Credentials ann{QUrl("http://quilm.test"), "tok-ann", std::string("acct-ann")};
const Credentials bob{QUrl("http://quilm.test"), "tok-bob", std::string("acct-bob")};

Snapshot withTask(const std::string& id) {
    Snapshot snapshot;
    snapshot.tasks.emplace_back().id = id;
    return snapshot;
}

class SignInReadAheadTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryCredentialStore> keychain = std::make_shared<MemoryCredentialStore>();
    std::map<std::string, std::shared_ptr<MemorySnapshotStorage>> storages{
        {ann.cacheName(), MemorySnapshotStorage::make(withTask("t-ann"))},
        {bob.cacheName(), MemorySnapshotStorage::make(withTask("t-bob"))}};
    // How often each account's storage was asked for.
    std::map<std::string, int> made;

    SessionEnvironment environment() {
        SessionEnvironment environment;
        environment.credentialStore = keychain;
        environment.transport = std::make_shared<ScriptedTransport>();
        environment.makeStorage = [this](const Credentials& c) -> std::shared_ptr<SnapshotStorage> {
            ++made[c.cacheName()];
            return storages.at(c.cacheName());
        };
        return environment;
    }

    static std::string firstTaskOf(SnapshotStorage& storage) {
        auto loaded = storage.load();
        return loaded && *loaded && !(*loaded)->tasks.empty() ? (*loaded)->tasks.front().id : "";
    }
};

TEST_F(SignInReadAheadTest, TheFirstLoadsTakeTheReadThenTheRealStoresAnswer) {
    keychain->save(ann);
    SessionEnvironment ahead = readSignInAhead(environment());
    EXPECT_EQ(ahead.credentialStore->load(), ann);
    keychain->remove();
    EXPECT_EQ(ahead.credentialStore->load(), std::nullopt) << "later loads read the keychain";

    std::shared_ptr<SnapshotStorage> storage = ahead.makeStorage(ann);
    ASSERT_TRUE(storage);
    EXPECT_EQ(made[ann.cacheName()], 1) << "the read-ahead's storage is handed over";
    storages.at(ann.cacheName())->save(withTask("t-changed"));
    EXPECT_EQ(firstTaskOf(*storage), "t-ann") << "the first load is the one read ahead";
    EXPECT_EQ(firstTaskOf(*storage), "t-changed");
    ASSERT_TRUE(storage->save(withTask("t-saved")));
    EXPECT_EQ(firstTaskOf(*storages.at(ann.cacheName())), "t-saved");

    ahead.makeStorage(ann);
    EXPECT_EQ(made[ann.cacheName()], 2) << "a later sign-in to the same account reads afresh";
}

TEST_F(SignInReadAheadTest, OtherAccountsAndEarlyChangesGoToTheRealStores) {
    keychain->save(ann);
    SessionEnvironment ahead = readSignInAhead(environment());
    ASSERT_TRUE(ahead.credentialStore->save(bob));
    EXPECT_EQ(ahead.credentialStore->load(), bob) << "a save outdates what was read";
    std::shared_ptr<SnapshotStorage> storage = ahead.makeStorage(bob);
    EXPECT_EQ(firstTaskOf(*storage), "t-bob");
    EXPECT_EQ(made[bob.cacheName()], 1);

    SessionEnvironment none = [&] {
        keychain->remove();
        made.clear();
        return readSignInAhead(environment());
    }();
    EXPECT_EQ(none.credentialStore->load(), std::nullopt);
    EXPECT_TRUE(made.empty()) << "no stored sign-in, no snapshot read";
}

TEST_F(SignInReadAheadTest, TheSessionStartsSignedInOnTheStoredSnapshot) {
    keychain->save(ann);
    Session session(readSignInAhead(environment()));
    ASSERT_TRUE(session.isSignedIn());
    EXPECT_TRUE(session.store()->tasks().contains("t-ann"));
    EXPECT_EQ(made[ann.cacheName()], 1);
}

} // namespace
} // namespace quilm::test
