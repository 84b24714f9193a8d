// The launcher that every integration test relies on: start, clean stop, crash and restart.

#include "ServerClient.h"

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

TEST(ServerProcess, StartsOnAFreeLoopbackPortAndStopsCleanly) {
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.error();
    EXPECT_EQ(server.host(), "127.0.0.1");
    EXPECT_GT(server.port(), 0);
    EXPECT_EQ(server.baseUrl(), "http://127.0.0.1:" + std::to_string(server.port()));

    ServerClient client(server.baseUrl());
    EXPECT_EQ(client.get("/v1/me").status, 401);

    EXPECT_TRUE(server.stop()) << server.log();
    EXPECT_FALSE(server.isRunning());
    EXPECT_NE(server.log().find("quilm-server: stopped"), std::string::npos);
}

TEST(ServerProcess, RestartAfterAKillKeepsPortAndData) {
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.error();
    const int port = server.port();
    ServerClient client(server.baseUrl());
    const std::string account = client.signUp("keep@example.com");
    ASSERT_FALSE(account.empty());

    server.kill();
    EXPECT_FALSE(server.isRunning());
    ASSERT_TRUE(server.restart()) << server.error();
    EXPECT_EQ(server.port(), port);

    Reply me = client.get("/v1/me");
    ASSERT_EQ(me.status, 200) << me.body;
    EXPECT_EQ(me["id"].asString(), account);
}

TEST(ServerProcess, TwoServersGetTheirOwnPortsAndFolders) {
    ServerProcess first;
    ServerProcess second;
    ASSERT_TRUE(first.start()) << first.error();
    ASSERT_TRUE(second.start()) << second.error();
    EXPECT_NE(first.port(), second.port());
    EXPECT_NE(first.dataDir(), second.dataDir());
}

TEST(ServerProcess, ReportsAServerThatCannotStart) {
    ServerProcess::Options options;
    options.extraArgs = {"--pwhash-ops", "not-a-number"};
    ServerProcess server(options);
    EXPECT_FALSE(server.start());
    EXPECT_NE(server.error().find("--pwhash-ops"), std::string::npos) << server.error();
}

} // namespace
} // namespace quilm::test
