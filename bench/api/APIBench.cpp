// The cost of the client's own path: a pull of a 10,000-task account (2.9 MB) through the request
// core (build, reply check, decode) against decoding the same bytes alone, and the real
// transport receiving the same reply from a loopback server.

#include "API/APIClient.h"
#include "API/NetworkTransport.h"
#include "RunTask.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <thread>

namespace quilm {
namespace {

std::string syncReply(int count) {
    SyncResponse reply;
    reply.rev = 42;
    reply.full = true;
    reply.tasks.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        QuilmTask task;
        task.id = "task" + std::to_string(i);
        task.title = "Call the plumber about the kitchen sink " + std::to_string(i);
        task.notes = i % 3 ? "" : "Ask whether Tuesday works; bring the old receipt.";
        task.tags = {"home", "errand"};
        task.position = 1000.0 * i;
        task.createdAt = task.updatedAt = "2026-03-05T10:00:00.000Z";
        task.rev = i;
        reply.tasks.push_back(std::move(task));
    }
    return *encodeJSON(reply);
}

const std::string& reply10k() {
    static const std::string text = syncReply(10'000);
    return text;
}

// Answers every request at once with the same bytes.
class FixedTransport final : public HTTPTransport {
public:
    QCoro::Task<TransportResult> send(HTTPRequest) override {
        co_return HTTPResponse{200, {}, reply10k()};
    }
};

void BM_DecodeSyncReplyAlone(benchmark::State& state) {
    for (auto _ : state) {
        Decoded<SyncResponse> reply = decodeJSON<SyncResponse>(reply10k());
        benchmark::DoNotOptimize(reply);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(reply10k().size()));
}
BENCHMARK(BM_DecodeSyncReplyAlone)->Unit(benchmark::kMillisecond);

void BM_SyncThroughClient(benchmark::State& state) {
    const APIClient client(QUrl("http://quilm.test"), std::string("t"),
                           std::make_shared<FixedTransport>());
    for (auto _ : state) {
        APIResult<SyncResponse> reply = test::runTask(client.sync(41));
        benchmark::DoNotOptimize(reply);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(reply10k().size()));
}
BENCHMARK(BM_SyncThroughClient)->Unit(benchmark::kMillisecond);

// Argument 0: the reply goes as application/octet-stream, which cpp-httplib never compresses,
// so the figure is the transport's own. Argument 1: as application/json, which cpp-httplib
// compresses with the best encoding the client accepts (Qt accepts br).
void BM_SyncOverLoopback(benchmark::State& state) {
    const char* type = state.range(0) ? "application/json" : "application/octet-stream";
    httplib::Server server;
    server.Get(".*", [type](const httplib::Request&, httplib::Response& response) {
        response.set_content(reply10k(), type);
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    // stop() does nothing to a server whose loop has not begun.
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const APIClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), std::string("t"),
                           std::make_shared<NetworkTransport>());
    for (auto _ : state) {
        APIResult<SyncResponse> reply = test::runTask(client.sync(41));
        if (!reply)
            state.SkipWithError(reply.error().message().c_str());
        benchmark::DoNotOptimize(reply);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(reply10k().size()));
    server.stop();
    thread.join();
}
BENCHMARK(BM_SyncOverLoopback)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace quilm
