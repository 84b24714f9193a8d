// The keychain store against a real Secret Service: run by with-keyring.sh on a private session
// bus with a fresh, unlocked keyring.

#include "API/KeychainSchema.h" // before Qt: see there

#include "API/KeychainCredentialStore.h"

#include <gtest/gtest.h>

namespace quilm {
namespace {

// SECRET_SCHEMA_DONT_MATCH_NAME lets searches and lookups find items whatever schema name they
// were stored under.
const SecretSchema* anySchema() {
    return credentialsSchema(SECRET_SCHEMA_DONT_MATCH_NAME);
}

// Counts every item, not just the first, for the service under account "default". It records a
// failure and returns -1 if the search errs.
int itemCount(const std::string& service) {
    GError* error = nullptr;
    GList* items = secret_password_search_sync(anySchema(), SecretSearchFlags(SECRET_SEARCH_ALL),
                                               nullptr, &error, "service", service.c_str(),
                                               "account", "default", nullptr);
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return -1;
    }
    const int count = static_cast<int>(g_list_length(items));
    // Each list element is a GObject, so every element is unreferenced before the list itself is
    // freed.
    g_list_free_full(items, g_object_unref);
    return count;
}

// Writes raw secret text through libsecret directly, so tests can plant content the store itself
// would never write.
void plant(const std::string& service, const char* secret) {
    GError* error = nullptr;
    ASSERT_TRUE(secret_password_store_sync(credentialsSchema(), SECRET_COLLECTION_DEFAULT,
                                           "planted", secret, nullptr, &error, "service",
                                           service.c_str(), "account", "default", nullptr));
    ASSERT_EQ(error, nullptr);
}

class KeychainTest : public ::testing::Test {
protected:
    // A service per test, so no test sees another's item.
    std::string service = std::string("app.quilm.test.") +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    KeychainCredentialStore store{service};
    Credentials first{QUrl("http://127.0.0.1:8080"), "token-1", "u1"};
    Credentials second{QUrl("https://quilm.app/api"), "token-2", std::nullopt};
};

TEST_F(KeychainTest, SaveThenLoad) {
    // The service is new for this test, so nothing is stored yet.
    EXPECT_EQ(store.load(), std::nullopt);
    ASSERT_TRUE(store.save(first));
    EXPECT_EQ(store.load(), first);
    // Another store value for the same service reads the same item.
    EXPECT_EQ(KeychainCredentialStore(service).load(), first);
}

TEST_F(KeychainTest, SavingTwiceLeavesOneItemWithTheSecondValue) {
    ASSERT_TRUE(store.save(first));
    ASSERT_TRUE(store.save(second));
    EXPECT_EQ(store.load(), second);
    // A second save replaces the item rather than adding one beside it.
    EXPECT_EQ(itemCount(service), 1);
}

TEST_F(KeychainTest, DeleteIsHarmlessWhenRepeated) {
    ASSERT_TRUE(store.save(first));
    store.remove();
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_EQ(itemCount(service), 0);
    // Removing when no item exists must leave load still returning nothing.
    store.remove();
    EXPECT_EQ(store.load(), std::nullopt);
}

TEST_F(KeychainTest, ServicesAreKeptApart) {
    KeychainCredentialStore other(service + ".other");
    ASSERT_TRUE(store.save(first));
    ASSERT_TRUE(other.save(second));
    EXPECT_EQ(store.load(), first);
    // Removing under one service must not touch the other's item.
    other.remove();
    EXPECT_EQ(store.load(), first);
}

// The three secrets have no token, are not JSON, and have an invalid URL. For each, load gives
// nothing yet the item survives, and remove clears it before the next round.
TEST_F(KeychainTest, UnreadableItemLoadsAsNothingAndStays) {
    for (const char* secret : {R"({"baseURL":"https://quilm.app","accountID":"u1"})", "not json",
                               R"({"baseURL":"no url","token":"t"})"}) {
        plant(service, secret);
        EXPECT_EQ(store.load(), std::nullopt) << secret;
        EXPECT_EQ(itemCount(service), 1) << secret;
        store.remove();
    }
}

TEST_F(KeychainTest, ItemHoldsTheCredentialsJSON) {
    ASSERT_TRUE(store.save(second));
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(anySchema(), nullptr, &error, "service",
                                                service.c_str(), "account", "default", nullptr);
    ASSERT_EQ(error, nullptr);
    ASSERT_NE(secret, nullptr);
    // The stored text is exactly the JSON form, with the missing account left out.
    EXPECT_STREQ(secret, R"({"baseURL":"https://quilm.app/api","token":"token-2"})");
    secret_password_free(secret);
}

} // namespace
} // namespace quilm
