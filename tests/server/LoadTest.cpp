// Several clients writing at once, and a server killed with SIGKILL in the middle of writes.
// Both are bounded in count and time.

#include "DataFixture.h"

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace quilm::test {
namespace {

using LoadTest = DataFixture;

TEST_F(LoadTest, SeveralClientsOfOneAccountWritingAtOnceKeepEveryChange) {
    constexpr int clients = 8;
    constexpr int tasksPerClient = 30;
    task(R"({"id":"shared","title":"shared"})");
    // Each client changes its own field of the shared task while it works on its own tasks.
    const std::string sharedChanges[clients] = {
        R"({"title":"from client 0"})",
        R"({"notes":"from client 1"})",
        R"({"deadline":"2031-01-01"})",
        R"({"tags":["client 3"]})",
        R"({"position":42})",
        R"({"status":"completed"})",
        R"({"when":"someday"})",
        R"({"checklist":[{"id":"c7","title":"from client 7","done":false}]})",
    };
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            ServerClient client(server.baseURL(), api->token());
            for (int n = 0; n < tasksPerClient; ++n) {
                const std::string id = "c" + std::to_string(c) + "t" + std::to_string(n);
                if (client.post("/v1/tasks", R"({"id":")" + id + R"("})").status != 200)
                    ++failures;
                if (n == tasksPerClient / 2 &&
                    client.patch("/v1/tasks/shared", sharedChanges[c]).status != 200)
                    ++failures;
                if (client.patch("/v1/tasks/" + id, R"({"title":")" + id + R"("})").status != 200)
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_EQ(failures.load(), 0);

    const SyncResponse state = pull();
    ASSERT_EQ(state.tasks.size(), static_cast<std::size_t>(clients * tasksPerClient + 1));
    std::set<std::int64_t> revs;
    for (const QuilmTask& t : state.tasks) {
        revs.insert(t.rev);
        if (t.id != "shared") {
            EXPECT_EQ(t.title, t.id);
        }
    }
    EXPECT_EQ(revs.size(), state.tasks.size()) << "every write has its own revision";
    // One create plus every change: each write raised the counter exactly once.
    EXPECT_EQ(state.rev, 1 + clients * (2 * tasksPerClient + 1));

    const QuilmTask shared = *byId(state.tasks, "shared");
    EXPECT_EQ(shared.title, "from client 0");
    EXPECT_EQ(shared.notes, "from client 1");
    EXPECT_EQ(shared.deadline, Day("2031-01-01"));
    EXPECT_EQ(shared.tags, std::vector<std::string>{"client 3"});
    EXPECT_EQ(shared.position, 42.0);
    EXPECT_EQ(shared.status, TaskStatus::completed);
    EXPECT_EQ(shared.when, Bucket::someday);
    ASSERT_EQ(shared.checklist.size(), 1u);
}

TEST_F(LoadTest, AKilledServerLosesNoAcknowledgedWrite) {
    std::mutex mutex;
    std::vector<std::string> acknowledged;
    std::atomic<bool> stopWriting{false};
    std::thread writer([&] {
        ServerClient client(server.baseURL(), api->token());
        for (int n = 0; n < 5000 && !stopWriting; ++n) {
            const std::string id = "w" + std::to_string(n);
            if (client.post("/v1/tasks", R"({"id":")" + id + R"(","title":"durable"})").status !=
                200)
                break; // the server is gone
            std::lock_guard lock(mutex);
            acknowledged.push_back(id);
        }
    });
    // Let some writes through, then kill the server while the writer is still sending.
    for (int waited = 0; waited < 200; ++waited) {
        {
            std::lock_guard lock(mutex);
            if (acknowledged.size() >= 200)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    server.kill();
    stopWriting = true;
    writer.join();
    ASSERT_GE(acknowledged.size(), 1u);

    ASSERT_TRUE(server.restart()) << server.error();
    const SyncResponse state = pull();
    std::set<std::string> stored;
    for (const QuilmTask& t : state.tasks)
        stored.insert(t.id);
    for (const std::string& id : acknowledged)
        EXPECT_TRUE(stored.contains(id)) << id << " was acknowledged but is gone";
    // At most the one write in flight got in without its reply.
    EXPECT_LE(stored.size(), acknowledged.size() + 1);

    // The restarted server carries on where it was.
    const QuilmTask next = task(R"({"id":"after"})");
    EXPECT_EQ(next.rev, state.rev + 1);
}

} // namespace
} // namespace quilm::test
