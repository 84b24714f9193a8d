// Credentials: the snapshot name made from them and their JSON form.

#include "API/Credentials.h"

#include <gtest/gtest.h>

namespace quilm {
namespace {

struct CacheNameCase {
    const char* name;
    const char* address;
    std::optional<std::string> accountID;
    const char* cacheName;
};

class CacheNameTest : public ::testing::TestWithParam<CacheNameCase> {};

TEST_P(CacheNameTest, MakesAFileName) {
    const CacheNameCase& c = GetParam();
    // The token is the same in every row, so only the address and the account can change the name.
    const Credentials credentials{QUrl(QString::fromUtf8(c.address)), "tok", c.accountID};
    EXPECT_EQ(credentials.cacheName(), c.cacheName);
}

// The lambda names each instance after its row, so a failure reports "Slash" rather than an index.
// For that reason each name must be a valid gtest identifier.
INSTANTIATE_TEST_SUITE_P(
    Cases, CacheNameTest,
    ::testing::Values(
        CacheNameCase{"NoAccount", "http://localhost:8080", std::nullopt, "default"},
        CacheNameCase{"NoAccountNoHost", "file:///tmp/x", std::nullopt, "default"},
        CacheNameCase{"HostPortAccount", "http://localhost:8080", "u_17", "localhost-8080-u_17"},
        CacheNameCase{"NoPort", "http://localhost/api", "u_17", "localhost-u_17"},
        CacheNameCase{"Slash", "http://localhost:8080", "a/b", "localhost-8080-a_b"},
        CacheNameCase{"NoHost", "file:///tmp/x", "u1", "server-u1"},
        CacheNameCase{"Punctuation", "https://quilm.app", "a:b+c d", "quilm.app-a_b_c_d"},
        CacheNameCase{"AccentedLetterStays", "https://quilm.app", "jos\u00e9",
                      "quilm.app-jos\u00e9"},
        // A letter with a combining mark is one character and stays whole.
        CacheNameCase{"CombiningMarkStays", "https://quilm.app", "jose\u0301",
                      "quilm.app-jose\u0301"},
        CacheNameCase{"OtherScriptDigits", "https://quilm.app", "\u0663\u0664",
                      "quilm.app-\u0663\u0664"},
        // One user-perceived character, however many code points: one "_".
        CacheNameCase{"EmojiSequence", "https://quilm.app",
                      "a\U0001F468\u200D\U0001F469\u200D\U0001F467b", "quilm.app-a_b"},
        CacheNameCase{"Flag", "https://quilm.app", "\U0001F1E9\U0001F1EA", "quilm.app-_"},
        CacheNameCase{"DashNeedsNoMark", "https://quilm.app", "-\u0301", "quilm.app-_"},
        CacheNameCase{"IPv6Host", "http://[::1]:8080", "u1", "__1-8080-u1"},
        CacheNameCase{"InternationalHost", "http://b\u00fccher.de", "u1", "xn--bcher-kva.de-u1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The text is compared exactly, so both the key order baseURL, token, accountID and the lack of
// spaces matter. A missing account drops the "accountID" key rather than writing null.
TEST(CredentialsJSONTest, WritesTheKeysAndLeavesOutAMissingAccount) {
    EXPECT_EQ(
        encodeJSON(Credentials{QUrl("http://localhost:8080/api"), "t", "u1"}),
        std::string(R"({"baseURL":"http://localhost:8080/api","token":"t","accountID":"u1"})"));
    EXPECT_EQ(encodeJSON(Credentials{QUrl("https://quilm.app"), "t", std::nullopt}),
              std::string(R"({"baseURL":"https://quilm.app","token":"t"})"));
}

// The first value puts a quote and a backslash in the token, a bracketed IPv6 host and a
// percent-encoded space in the URL, and a space in the account. The second has an empty token and
// no account.
TEST(CredentialsJSONTest, RoundTrips) {
    for (const Credentials& c : {Credentials{QUrl("http://[::1]:9000/a%20b"), "tok\"\\", "u 1"},
                                 Credentials{QUrl("https://quilm.app"), "", std::nullopt}}) {
        // The encoding is dereferenced unchecked, so it is expected to succeed for both values.
        const std::string text = *encodeJSON(c);
        EXPECT_EQ(decodeJSON<Credentials>(text), c) << text;
    }
}

// The rows expect unknown keys to be ignored, a null accountID to read as absent, and keys to be
// accepted in any order. Reading should fail on a missing baseURL or token, an empty or malformed
// URL, a non-string token, or a top-level array.
TEST(CredentialsJSONTest, Reading) {
    struct Case {
        const char* text;
        std::optional<Credentials> result;
    };
    const Case cases[] = {
        {R"({"baseURL":"https://quilm.app","token":"t","accountID":null,"x":1})",
         Credentials{QUrl("https://quilm.app"), "t", std::nullopt}},
        {R"({"token":"t","baseURL":"https://quilm.app","accountID":"u"})",
         Credentials{QUrl("https://quilm.app"), "t", "u"}},
        {R"({"baseURL":"https://quilm.app"})", std::nullopt},
        {R"({"token":"t"})", std::nullopt},
        {R"({"baseURL":"","token":"t"})", std::nullopt},
        {R"({"baseURL":"http://exa mple.com","token":"t"})", std::nullopt},
        {R"({"baseURL":"https://quilm.app","token":7})", std::nullopt},
        {R"(["https://quilm.app","t"])", std::nullopt},
    };
    for (const Case& c : cases) {
        // Decoded tests false when reading fails, which is what the failing rows check.
        const Decoded<Credentials> read = decodeJSON<Credentials>(c.text);
        if (c.result)
            EXPECT_EQ(read, *c.result) << c.text;
        else
            EXPECT_FALSE(read) << c.text;
    }
}

} // namespace
} // namespace quilm
