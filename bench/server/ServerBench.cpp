// quilm-server over loopback: the full pull of an account with 10,000 tasks, and one client's
// sequential single writes. The server is the real binary, started by the test launcher.

#include "ServerProcess.h"

#include "Model/JSON.h"
#include "Model/JSONValue.h"
#include "Model/Records.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using quilm::test::ServerProcess;

// The pull benchmark checks that its reply decodes to exactly this many tasks.
constexpr int seededTasks = 10000;

// The account holds the server process, which lives as long as the account does, and the bearer
// token returned by sign-in.
struct Account {
    std::unique_ptr<ServerProcess> server;
    std::string token;
};

httplib::Headers authorization(const std::string& token) {
    return {{"Authorization", "Bearer " + token}};
}

// Fills one task's JSON from n: the task and checklist ids are n zero-padded to seven digits, and
// position is n * 1000. For example, n = 1 gives the id bench0000001, the task BM_SequentialWrites
// later patches.
std::string taskBody(int n) {
    char body[512];
    std::snprintf(body, sizeof body,
                  R"({"id":"bench%07d","title":"Task number %d with a title of some length",)"
                  R"("notes":"A few words of notes","when":"anytime","deadline":null,)"
                  R"("tags":["work","later"],"checklist":[{"id":"c%07d","title":"step",)"
                  R"("done":false}],"position":%d})",
                  n, n, n, n * 1000);
    return body;
}

// One server and account for the whole run, seeded once with 10,000 tasks.
Account& seededAccount() {
    // The function-local static is initialized once, on the first call, so the server starts and
    // is seeded only once for every benchmark. If the server fails to start, the error is printed
    // and the whole process exits.
    static Account account = [] {
        Account a;
        a.server = std::make_unique<ServerProcess>();
        if (!a.server->start()) {
            std::fprintf(stderr, "%s\n", a.server->error().c_str());
            std::exit(1);
        }
        httplib::Client client(a.server->baseURL());
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        client.set_tcp_nodelay(true);
        auto signedIn = client.Post(
            "/v1/enter",
            R"({"email":"bench@example.com","password":"bench password","create":true})",
            "application/json");
        auto reply = quilm::decodeJSON<quilm::JSONValue>(signedIn->body);
        // The sign-in reply carries the token nested one level down, under token and then token
        // again.
        a.token = reply->find("token")->find("token")->asString();
        for (int n = 0; n < seededTasks; ++n)
            client.Post("/v1/tasks", authorization(a.token), taskBody(n), "application/json");
        return a;
    }();
    return account;
}

// The client asks for compression, as browsers and newer Qt do; the server answers plain JSON.
void BM_FullPull10kTasks(benchmark::State& state) {
    Account& account = seededAccount();
    httplib::Client client(account.server->baseURL());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_decompress(true);
    httplib::Headers headers = authorization(account.token);
    headers.emplace("Accept-Encoding", "br, gzip, deflate");
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto reply = client.Get("/v1/sync", headers);
        if (!reply || reply->status != 200) {
            state.SkipWithError(("the pull failed: " + httplib::to_string(reply.error())).c_str());
            return;
        }
        // Keeps the body size of the last pull for the bytes counter.
        bytes = reply->body.size();
        benchmark::DoNotOptimize(reply->body.data());
    }
    // The client decodes the reply too: check once that it is a whole SyncResponse.
    auto reply = client.Get("/v1/sync", headers);
    // One extra, untimed pull after the loop is decoded as a SyncResponse. A missing reply becomes
    // a decode error, so the check below reports it the same way.
    auto decoded = reply ? quilm::decodeJSON<quilm::SyncResponse>(reply->body)
                         : std::unexpected(quilm::DecodeError{"no reply"});
    if (!decoded || decoded->tasks.size() != seededTasks)
        state.SkipWithError("the pull does not hold the seeded tasks");
    state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_FullPull10kTasks)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One client, one write after the other, each waiting for its reply: creates, then changes.
void BM_SequentialWrites(benchmark::State& state) {
    Account& account = seededAccount();
    httplib::Client client(account.server->baseURL());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    const httplib::Headers headers = authorization(account.token);
    int n = 0;
    for (auto _ : state) {
        const bool create = state.range(0) == 0;
        // Creates get ids made from the thread index and the round number n, so each one is new.
        // Changes patch the title of the same seeded task every round.
        const std::string id = "w" + std::to_string(state.thread_index()) + "-" + std::to_string(n);
        auto reply = create
                         ? client.Post("/v1/tasks", headers,
                                       R"({"id":")" + id + R"(","title":"write","when":"inbox"})",
                                       "application/json")
                         : client.Patch("/v1/tasks/bench0000001", headers,
                                        R"({"title":"renamed )" + std::to_string(n) + R"("})",
                                        "application/json");
        if (!reply || reply->status != 200) {
            state.SkipWithError("a write failed");
            break;
        }
        ++n;
    }
    // kIsRate divides the iteration count by the elapsed time, giving writes per second. With
    // UseRealTime that time is wall time, which includes waiting for each reply.
    state.counters["writes/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SequentialWrites)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0)
    ->UseRealTime();

} // namespace
