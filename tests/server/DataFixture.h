/*
 * Test fixture that starts a server process, signs up one account and keeps its ServerClient in
 * api, then offers helpers that write records, pull the sync state and find records by id. The
 * helpers report failures with EXPECT rather than ASSERT and return a default-constructed record
 * when a call fails, so a test keeps running and its later checks show what went wrong. api is
 * only created in SetUp, so every helper depends on SetUp having succeeded.
 */
#pragma once

// A running server with one signed-in account, and the record-level helpers the data tests share.

#include "ServerClient.h"

#include "Model/JSON.h"
#include "Model/Records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace quilm::test {

class DataFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.error();
        api = std::make_unique<ServerClient>(server.baseURL());
        ASSERT_FALSE(api->signUp("owner@example.com").empty());
    }

    // A write that must succeed; its reply decoded as the record.
    template <class R>
    R write(const std::string& method, const std::string& path, const std::string& body = "") {
        // An empty body string sends no body at all, not an empty one, so a write can never carry
        // a deliberately empty body.
        Reply reply = api->call(method, path, body.empty() ? std::nullopt : std::optional(body));
        EXPECT_EQ(reply.status, 200) << method << " " << path << ": " << reply.body;
        Decoded<R> record = decodeJSON<R>(reply.body);
        EXPECT_TRUE(record) << reply.body;
        // On a failed decode a default R is returned, so callers reading its fields see empty
        // values rather than crashing.
        return record ? *record : R{};
    }

    QuilmTask task(const std::string& body) { return write<QuilmTask>("POST", "/v1/tasks", body); }
    Project project(const std::string& body) {
        return write<Project>("POST", "/v1/projects", body);
    }

    SyncResponse pull(std::optional<std::int64_t> since = std::nullopt) {
        // The since query parameter is added only when a value is given; otherwise the plain
        // /v1/sync route is requested.
        Reply reply = api->get(since ? "/v1/sync?since=" + std::to_string(*since) : "/v1/sync");
        EXPECT_EQ(reply.status, 200) << reply.body;
        Decoded<SyncResponse> decoded = decodeJSON<SyncResponse>(reply.body);
        EXPECT_TRUE(decoded) << reply.body;
        return decoded ? *decoded : SyncResponse{};
    }

    template <class R>
    static std::optional<R> byId(const std::vector<R>& records, const std::string& id) {
        auto it = std::find_if(records.begin(), records.end(),
                               [&](const R& record) { return record.id == id; });
        return it == records.end() ? std::nullopt : std::optional<R>(*it);
    }

    // Reads a task back through a full sync with no since, returning an empty QuilmTask when the
    // id is missing.
    QuilmTask storedTask(const std::string& id) {
        std::optional<QuilmTask> found = byId(pull().tasks, id);
        EXPECT_TRUE(found) << id;
        return found.value_or(QuilmTask{});
    }

    ServerProcess server;
    std::unique_ptr<ServerClient> api;
};

} // namespace quilm::test
