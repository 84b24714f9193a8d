#pragma once

// The server's settings, from the command line or the environment (the command line wins).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quilm::server {

struct Config {
    std::string host = "127.0.0.1";
    int port = 8080; // 0 picks a free port
    std::filesystem::path dataDir;
    std::optional<std::filesystem::path> mailDir;
    std::optional<std::filesystem::path> tlsCert;
    std::optional<std::filesystem::path> tlsKey;
    // Argon2id cost; the defaults are libsodium's interactive limits. Tests lower them.
    std::uint64_t pwhashOps = 0;
    std::size_t pwhashMem = 0;
    // How long an idle keep-alive connection stays open; stopping waits for it.
    int keepAliveSeconds = 5;
    // Connections served at once (each holds a thread); more wait for a free one.
    int maxConnections = 1024;
    // Connections one client address may hold open at once.
    int maxConnectionsPerAddress = 64;
    // Seconds a request head, and then its body, may take to arrive in all.
    int requestSeconds = 10;
    // The most an account's records may take (their JSON texts); writes past it answer 507.
    std::uint64_t maxAccountBytes = std::uint64_t{1} << 30;
    bool showHelp = false;
};

using Environment = std::function<std::optional<std::string>(std::string_view name)>;

Environment processEnvironment();

// Reads argv[1..] over the environment; the error text says what is wrong and how to fix it.
std::expected<Config, std::string> parseConfig(const std::vector<std::string>& args,
                                               const Environment& env);

std::string usageText();

} // namespace quilm::server
