// Each account's storage quota: a write past it is refused with a status the app keeps queued,
// nothing of it is kept, and a full account can still make room.

#include "ServerClient.h"

#include "Model/JSON.h"
#include "Model/Records.h"

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

// Builds a task body whose notes are `bytes` copies of 'n'; five bodies of 10000 put 50000 bytes
// of notes into an account limited to 65536.
std::string withNotes(const std::string& id, std::size_t bytes) {
    return R"({"id":")" + id + R"(","title":"t","notes":")" + std::string(bytes, 'n') + "\"}";
}

// Each test gets its own server process started with a 64 KiB (65536-byte) account limit, and one
// freshly signed-up account, owner.
class QuotaTest : public ::testing::Test {
protected:
    // The options must be filled before the ServerProcess is built from them. owner starts without
    // a token, and signUp stores the new account's token in it, so every later owner call is
    // signed in.
    void SetUp() override {
        options.extraArgs = {"--max-account-bytes", "65536"};
        server = std::make_unique<ServerProcess>(options);
        ASSERT_TRUE(server->start()) << server->error();
        owner = std::make_unique<ServerClient>(server->baseURL());
        ASSERT_FALSE(owner->signUp("full@example.com").empty());
    }

    // The account's revision as /v1/sync reports it; refused writes must leave it unchanged.
    double rev() { return owner->get("/v1/sync")["rev"].asNumber(); }

    ServerProcess::Options options;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<ServerClient> owner;
};

TEST_F(QuotaTest, AWritePastTheQuotaIsRefusedAndKeepsNothing) {
    for (int n = 0; n < 5; ++n)
        ASSERT_EQ(owner->post("/v1/tasks", withNotes("t" + std::to_string(n), 10000)).status, 200);
    const double before = rev();
    struct Case {
        const char* what;
        std::string method;
        std::string path;
        std::string body;
    } cases[] = {
        {"a new task", "POST", "/v1/tasks", withNotes("big", 20000)},
        {"a task that grows", "PATCH", "/v1/tasks/t0",
         R"({"notes":")" + std::string(30000, 'g') + "\"}"},
        {"a new project", "POST", "/v1/projects",
         R"({"id":"p","notes":")" + std::string(20000, 'p') + "\"}"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Each write would take the account past 65536 bytes: 50000 plus 20000 new notes, t0's
        // notes growing from 10000 to 30000, or a 20000-byte project.
        const Reply reply = owner->call(test.method, test.path, test.body);
        EXPECT_EQ(reply.status, 507) << reply.body;
        EXPECT_EQ(reply.errorCode(), "account_full");
        const JSONValue* message = reply["error"].find("message");
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->asString(),
                  "Your account is full (64 KiB). Empty the Trash or delete long notes, then sync "
                  "again.");
    }
    EXPECT_EQ(rev(), before) << "nothing was kept";
    const Reply pull = owner->get("/v1/sync");
    EXPECT_EQ(pull["tasks"].asArray().size(), 5u);
    EXPECT_TRUE(pull["projects"].asArray().empty());

    // Writes that fit, or shrink the account, still go through; other accounts have their own.
    EXPECT_EQ(owner->post("/v1/tasks", withNotes("small", 100)).status, 200);
    // Cutting t1's notes from 10000 bytes to five shrinks the account, so this change is taken.
    EXPECT_EQ(owner->patch("/v1/tasks/t1", R"({"notes":"short"})").status, 200);
    ServerClient other(server->baseURL());
    ASSERT_FALSE(other.signUp("other@example.com").empty());
    // 40000 bytes would not fit beside the owner's data, so a 200 here shows that the quota counts
    // per account.
    EXPECT_EQ(other.post("/v1/tasks", withNotes("o", 40000)).status, 200);
}

TEST_F(QuotaTest, AnAccountOverALoweredQuotaCanMakeRoom) {
    for (int n = 0; n < 5; ++n)
        ASSERT_EQ(owner->post("/v1/tasks", withNotes("t" + std::to_string(n), 10000)).status, 200);
    // The account keeps its 50000 bytes while a second process starts on the same data directory
    // with a limit of 20480, so the account is already over it.
    ASSERT_TRUE(server->stop());
    ServerProcess::Options lowered;
    lowered.extraArgs = {"--data", server->dataDir().string(), "--max-account-bytes", "20480"};
    ServerProcess again(lowered);
    ASSERT_TRUE(again.start()) << again.error();
    owner = std::make_unique<ServerClient>(again.baseURL(), owner->token());
    // Even a small title change is refused while the account is over the limit.
    EXPECT_EQ(owner->patch("/v1/tasks/t0", R"({"title":"longer title"})").status, 507);
    // Trashing and emptying the Trash are never refused, and free the room.
    for (const char* id : {"t0", "t1", "t2", "t3"})
        ASSERT_EQ(owner->del(std::string("/v1/tasks/") + id).status, 200);
    // Deleting only moves the tasks to the Trash. Emptying it leaves t4's 10000 bytes, so 5000
    // more stays under 20480.
    ASSERT_EQ(owner->post("/v1/trash/empty", "{}").status, 200);
    EXPECT_EQ(owner->post("/v1/tasks", withNotes("fits", 5000)).status, 200);
}

} // namespace
} // namespace quilm::test
