// Reading the server's settings from the command line and the environment.

#include "Config.h"

#include <gtest/gtest.h>

#include <map>

namespace quilm::server {
namespace {

// Builds an Environment lookup from a fixed map, so parseConfig reads these values instead of the
// process's real environment; any name not in the map gives nullopt, as an unset variable would.
Environment fakeEnvironment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        auto it = values.find(std::string(name));
        return it == values.end() ? std::nullopt : std::optional(it->second);
    };
}

TEST(Config, CommandLineOverEnvironment) {
    const auto env = fakeEnvironment({{"QUILM_LISTEN", "0.0.0.0:9000"},
                                      {"QUILM_DATA", "/env/data"},
                                      {"QUILM_MAIL_DIR", "/env/mail"}});
    auto fromEnv = parseConfig({}, env);
    ASSERT_TRUE(fromEnv) << fromEnv.error();
    EXPECT_EQ(fromEnv->host, "0.0.0.0");
    EXPECT_EQ(fromEnv->port, 9000);
    EXPECT_EQ(fromEnv->dataDir, "/env/data");
    EXPECT_EQ(fromEnv->mailDir, "/env/mail");
    EXPECT_FALSE(fromEnv->tlsCert);

    // Both the separate-value form and the "--data=" form are accepted; the bracketed IPv6 host
    // comes back without brackets, port 0 is allowed, and mailDir, absent from the command line,
    // keeps the environment's value.
    auto overridden = parseConfig({"--listen", "[::1]:0", "--data=/cli/data"}, env);
    ASSERT_TRUE(overridden) << overridden.error();
    EXPECT_EQ(overridden->host, "::1");
    EXPECT_EQ(overridden->port, 0);
    EXPECT_EQ(overridden->dataDir, "/cli/data");
    EXPECT_EQ(overridden->mailDir, "/env/mail");
}

TEST(Config, DefaultsAndRefusals) {
    const auto none = fakeEnvironment({});
    // Only --data is given, so host, port, hashing cost and quota fall back to their defaults; 1
    // << 30 is 1073741824 bytes.
    auto defaults = parseConfig({"--data", "d"}, none);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->host, "127.0.0.1");
    EXPECT_EQ(defaults->port, 8080);
    EXPECT_FALSE(defaults->mailDir);
    EXPECT_GT(defaults->pwhashOps, 1u) << "the default cost is libsodium's interactive limit";
    EXPECT_EQ(defaults->maxAccountBytes, std::uint64_t{1} << 30);
    auto quota =
        parseConfig({"--data", "d"}, fakeEnvironment({{"QUILM_MAX_ACCOUNT_BYTES", "65536"}}));
    ASSERT_TRUE(quota) << quota.error();
    EXPECT_EQ(quota->maxAccountBytes, 65536u);

    // Each argument list must fail with a non-empty message: no --data at all, a flag without its
    // value, a listen address with no host, a port above 65535, zero or non-numeric counts, a
    // negative keep-alive, a quota under 1024 or with a unit suffix, and an unknown flag.
    const std::vector<std::vector<std::string>> refused = {
        {},
        {"--data"},
        {"--data", "d", "--listen", "8080"},
        {"--data", "d", "--listen", "host:70000"},
        {"--data", "d", "--tls-cert", "c.pem"},
        {"--data", "d", "--pwhash-ops", "0"},
        {"--data", "d", "--pwhash-mem", "12x"},
        {"--data", "d", "--keep-alive", "-1"},
        {"--data", "d", "--max-connections", "0"},
        {"--data", "d", "--max-account-bytes", "1023"},
        {"--data", "d", "--max-account-bytes", "1GiB"},
        {"--data", "d", "--verbose"},
    };
    for (const auto& args : refused) {
        auto config = parseConfig(args, none);
        // The last argument names the failing case in the message, and "(none)" marks the empty
        // list.
        EXPECT_FALSE(config) << (args.empty() ? "(none)" : args.back());
        if (!config) {
            EXPECT_FALSE(config.error().empty());
        }
    }
    // --help succeeds even without the otherwise required --data and sets showHelp instead.
    auto help = parseConfig({"--help"}, none);
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->showHelp);
}

} // namespace
} // namespace quilm::server
