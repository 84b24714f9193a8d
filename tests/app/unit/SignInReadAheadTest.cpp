// The sign-in read ahead at start: the session's first load of the credentials and its first store
// of that account take what was read and made ahead; everything else reaches the real keychain
// and storage.

#include "session/SignInReadAhead.h"

#include "MemoryCredentialStore.h"
#include "Model/SnapshotStorage.h"
#include "ScriptedTransport.h"

#include <QThread>

#include <atomic>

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

// A snapshot that cannot be read, which keeps the file aside when asked to.
class UnreadableStorage final : public SnapshotStorage {
public:
    std::expected<std::optional<Snapshot>, StorageError> load() override {
        return std::unexpected(StorageError{"unreadable"});
    }
    std::expected<void, StorageError> save(const Snapshot&) override {
        ++saves;
        return {};
    }
    std::expected<void, StorageError> erase() override { return {}; }
    std::expected<std::optional<std::string>, StorageError> setAside(std::string_view) override {
        ++setAsides;
        return std::optional<std::string>("kept aside");
    }

    std::atomic<int> saves = 0;
    std::atomic<int> setAsides = 0;
};

class SignInReadAheadTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryCredentialStore> keychain = std::make_shared<MemoryCredentialStore>();
    std::map<std::string, std::shared_ptr<SnapshotStorage>> storages{
        {ann.cacheName(), MemorySnapshotStorage::make(withTask("t-ann"))},
        {bob.cacheName(), MemorySnapshotStorage::make(withTask("t-bob"))}};
    // How often each account's storage was asked for.
    std::map<std::string, int> made;
    // The account whose snapshot the environment guesses is the stored one's.
    std::optional<std::string> likely;

    SessionEnvironment environment() {
        SessionEnvironment environment;
        environment.credentialStore = keychain;
        environment.transport = std::make_shared<ScriptedTransport>();
        environment.makeStorage = [this](const Credentials& c) -> std::shared_ptr<SnapshotStorage> {
            ++made[c.cacheName()];
            return storages.at(c.cacheName());
        };
        if (likely)
            environment.likelyStorage = [this] {
                return std::optional(SessionEnvironment::NamedStorage{*likely, storages.at(*likely)});
            };
        return environment;
    }
};

TEST_F(SignInReadAheadTest, TheFirstLoadAndStoreTakeTheReadThenTheRealOnesAnswer) {
    keychain->save(ann);
    SessionEnvironment ahead = readSignInAhead(environment());
    EXPECT_EQ(ahead.credentialStore->load(), ann);
    keychain->remove();
    EXPECT_EQ(ahead.credentialStore->load(), std::nullopt) << "later loads read the keychain";

    std::unique_ptr<QuilmStore> store = ahead.takeStoreMadeAhead(ann);
    ASSERT_TRUE(store);
    EXPECT_EQ(made[ann.cacheName()], 1);
    EXPECT_EQ(store->thread(), QThread::currentThread()) << "handed over to the asking thread";
    EXPECT_TRUE(store->tasks().contains("t-ann"));
    EXPECT_EQ(ahead.takeStoreMadeAhead(ann), nullptr) << "handed over once";
}

TEST_F(SignInReadAheadTest, OtherAccountsAndEarlyChangesGetNothingReadAhead) {
    keychain->save(ann);
    SessionEnvironment ahead = readSignInAhead(environment());
    EXPECT_EQ(ahead.takeStoreMadeAhead(bob), nullptr) << "another account's store is made afresh";
    EXPECT_EQ(ahead.takeStoreMadeAhead(ann), nullptr) << "the one made was dropped";

    SessionEnvironment changed = readSignInAhead(environment());
    ASSERT_TRUE(changed.credentialStore->save(bob));
    EXPECT_EQ(changed.credentialStore->load(), bob) << "a save outdates what was read";
    EXPECT_EQ(changed.takeStoreMadeAhead(ann), nullptr) << "and the store made for it";

    made.clear();
    keychain->remove();
    SessionEnvironment none = readSignInAhead(environment());
    EXPECT_EQ(none.credentialStore->load(), std::nullopt);
    EXPECT_EQ(none.takeStoreMadeAhead(ann), nullptr);
    EXPECT_TRUE(made.empty()) << "no stored sign-in, no snapshot read";
}

// The app's start: the session knows the stored sign-in at once and takes the store when asked.
TEST_F(SignInReadAheadTest, TheSessionRestoresTheStoredSignInWhenAsked) {
    keychain->save(ann);
    Session session(readSignInAhead(environment()));
    EXPECT_TRUE(session.isRestoring());
    EXPECT_FALSE(session.isSignedIn());
    EXPECT_EQ(session.credentials(), ann);
    int changes = 0;
    QObject::connect(&session, &Session::storeChanged, [&] { ++changes; });

    session.finishRestoring();
    EXPECT_FALSE(session.isRestoring());
    ASSERT_TRUE(session.isSignedIn());
    EXPECT_TRUE(session.store()->tasks().contains("t-ann"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(made[ann.cacheName()], 1) << "the store made ahead is the one taken";
    session.finishRestoring();
    EXPECT_EQ(changes, 1);
}

// The store made ahead works on the account's own storage: an unreadable snapshot is moved aside
// before anything can be saved over it.
TEST_F(SignInReadAheadTest, AnUnreadableStoredSnapshotIsKeptAside) {
    auto unreadable = std::make_shared<UnreadableStorage>();
    storages[ann.cacheName()] = unreadable;
    keychain->save(ann);
    Session session(readSignInAhead(environment()));
    session.finishRestoring();
    ASSERT_TRUE(session.isSignedIn());
    EXPECT_TRUE(session.store()->tasks().empty());
    EXPECT_EQ(unreadable->setAsides, 1);
    EXPECT_FALSE(session.store()->lastSaveFailed()) << "saving may go on once it is aside";
}

// The snapshot guessed to be the stored account's is loaded while the keychain answers; the store
// is made from it only when the guess was right.
TEST_F(SignInReadAheadTest, AGuessedSnapshotIsUsedOnlyForItsOwnAccount) {
    struct Case {
        std::optional<std::string> guess;
        int storagesMade;
    } cases[] = {
        {std::nullopt, 1},
        {ann.cacheName(), 0},
        {bob.cacheName(), 1},
    };
    keychain->save(ann);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guess.value_or("no guess"));
        made.clear();
        likely = c.guess;
        Session session(readSignInAhead(environment()));
        session.finishRestoring();
        ASSERT_TRUE(session.isSignedIn());
        EXPECT_TRUE(session.store()->tasks().contains("t-ann"));
        EXPECT_FALSE(session.store()->tasks().contains("t-bob"));
        EXPECT_EQ(made[ann.cacheName()], c.storagesMade);
    }

    // A right guess of an unreadable snapshot still moves it aside.
    auto unreadable = std::make_shared<UnreadableStorage>();
    storages[ann.cacheName()] = unreadable;
    likely = ann.cacheName();
    Session session(readSignInAhead(environment()));
    session.finishRestoring();
    EXPECT_EQ(unreadable->setAsides, 1);
}

// Leaving the account before its store was taken still forgets everything of it; signing in to
// another account instead ends the restoring too.
TEST_F(SignInReadAheadTest, LeavingWhileRestoringErasesTheStoredAccount) {
    keychain->save(ann);
    {
        Session session(readSignInAhead(environment()));
        ASSERT_TRUE(session.isRestoring());
        session.signOut();
        EXPECT_FALSE(session.isRestoring());
        EXPECT_FALSE(session.isSignedIn());
    }
    EXPECT_EQ(keychain->load(), std::nullopt);
    auto left = storages.at(ann.cacheName())->load();
    ASSERT_TRUE(left);
    EXPECT_FALSE(left->has_value()) << "the account's snapshot is erased";

    storages[ann.cacheName()] = MemorySnapshotStorage::make(withTask("t-ann"));
    keychain->save(ann);
    Session session(readSignInAhead(environment()));
    ASSERT_TRUE(session.persist(bob));
    EXPECT_FALSE(session.isRestoring());
    ASSERT_TRUE(session.isSignedIn());
    EXPECT_TRUE(session.store()->tasks().contains("t-bob"));
    session.finishRestoring();
    EXPECT_TRUE(session.store()->tasks().contains("t-bob")) << "the stored account stays behind";
}

} // namespace
} // namespace quilm::test
