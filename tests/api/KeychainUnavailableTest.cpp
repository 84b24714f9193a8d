// The keychain store when no Secret Service can be reached (the test runs with a session bus
// address that leads nowhere): reading gives nothing, saving reports the failure.

#include "API/KeychainCredentialStore.h"

#include <gtest/gtest.h>

namespace quilm {
namespace {

TEST(KeychainUnavailableTest, SaveFailsLoadAndDeleteGiveNothing) {
    const KeychainCredentialStore store("app.quilm.test.unavailable");
    const std::expected<void, KeychainError> saved =
        store.save(Credentials{QUrl("https://quilm.app"), "secret-token-3391", "u1"});
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().status, 0);
    EXPECT_EQ(saved.error().text.find("secret-token-3391"), std::string::npos);
    EXPECT_EQ(store.load(), std::nullopt);
    store.remove();
}

} // namespace
} // namespace quilm
