// The sync engine under load: a full pull of 10,000 tasks decoded, merged and saved to a real
// snapshot file (into an empty store and into one that holds them already), served by a
// transport that answers with a prepared reply; and the push of 1,000 queued writes to a
// quilm-server on loopback. The ...Stall benchmarks report the longest time the main thread went
// without running its event loop while a pass ran: what a person typing would feel.

#include "API/APIClient.h"
#include "API/NetworkTransport.h"
#include "Model/SnapshotStorage.h"
#include "ServerProcess.h"
#include "Store/QuilmStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace quilm;

constexpr int pullTasks = 10'000;

// The reply of a full pull: tasks of every shape, with a few dozen projects and areas.
std::string fullPullReply(int taskCount = pullTasks, const std::string& titleEnd = {}) {
    SyncResponse reply;
    reply.rev = 40'000;
    reply.full = true;
    for (int p = 0; p < 40; ++p) {
        Project project;
        project.id = "project" + std::to_string(p);
        project.title = "Project number " + std::to_string(p);
        project.when = Bucket::anytime;
        project.position = p;
        project.createdAt = project.updatedAt = "2025-03-01T09:00:00.000Z";
        project.rev = p + 1;
        reply.projects.push_back(project);
    }
    for (int a = 0; a < 8; ++a) {
        Area area;
        area.id = "area" + std::to_string(a);
        area.title = "Area " + std::to_string(a);
        area.createdAt = area.updatedAt = "2025-03-01T09:00:00.000Z";
        area.rev = 100 + a;
        reply.areas.push_back(area);
    }
    for (int i = 0; i < taskCount; ++i) {
        QuilmTask task;
        task.id = "task" + std::to_string(100000 + i);
        task.title = "Call the plumber about the kitchen sink " + std::to_string(i) + titleEnd;
        if (i % 3 == 0)
            task.notes = "Ask whether Tuesday works; bring the old receipt and the warranty card.";
        task.when = i % 5 == 0 ? Bucket::inbox : Bucket::anytime;
        if (i % 6 == 0)
            task.scheduledFor = Day("2025-03-" + std::to_string(10 + i % 18));
        if (i % 4 == 0)
            task.tags = {"home", "errand"};
        if (i % 10 == 0)
            task.checklist = {{"c" + std::to_string(i), "First step", false},
                              {"d" + std::to_string(i), "Second step", true}};
        if (i % 7 == 0)
            task.projectId = "project" + std::to_string(i % 40);
        else if (i % 11 == 0)
            task.areaId = "area" + std::to_string(i % 8);
        if (i % 3 == 1) {
            task.status = TaskStatus::completed;
            task.completedAt = "2025-03-02T17:45:12.345Z";
        }
        task.position = 1024.0 * i + 0.5;
        task.createdAt = "2025-03-01T09:00:00.000Z";
        task.updatedAt = "2025-03-02T17:45:12.345Z";
        task.rev = 1000 + i;
        reply.tasks.push_back(std::move(task));
    }
    return encodeJSON(reply).value();
}

// Answers every request at once, with its replies in turn.
class PreparedTransport final : public HTTPTransport {
public:
    explicit PreparedTransport(std::string body) : bodies_{std::move(body)} {}
    explicit PreparedTransport(std::vector<std::string> bodies) : bodies_(std::move(bodies)) {}
    QCoro::Task<TransportResult> send(HTTPRequest) override {
        prepareNext();
        HTTPResponse response;
        response.status = 200;
        response.body = std::move(*std::exchange(ready_, std::nullopt));
        co_return response;
    }
    // Copies the next reply ahead of its request. A real transport receives a reply over many
    // turns of the event loop; copying megabytes at once inside a measured pass would be a
    // stall of the bench's own making.
    void prepareNext() {
        if (!ready_)
            ready_ = bodies_[next_++ % bodies_.size()];
    }

private:
    std::vector<std::string> bodies_;
    std::size_t next_ = 0;
    std::optional<std::string> ready_;
};

QCoro::Task<void> finish(QuilmStore& store, bool& done) {
    co_await store.sync();
    done = true;
}

// Runs one sync pass to its end on the event loop.
void syncOnce(QuilmStore& store) {
    bool done = false;
    QCoro::Task<void> task = finish(store, done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (store.syncState() != SyncState::idle())
        throw std::runtime_error("the pass failed: " + store.syncState().message());
}

QDateTime clock() {
    return QDateTime::currentDateTimeUtc();
}

// Ticks every millisecond on the main thread and keeps the longest gap between two ticks (or
// between a tick and the start or stop): the longest time the event loop was not run. Also the
// main thread's own CPU time within the longest such gap, which a loaded machine does not
// stretch the way it stretches wall time.
class StallMeter {
public:
    struct Stall {
        double wallMs = 0;
        double cpuMs = 0;
    };

    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }

    void start() {
        clock_.start();
        last_ = {0, threadCPU()};
        longest_ = {};
        timer_.start();
    }
    Stall stop() {
        tick();
        timer_.stop();
        return {static_cast<double>(longest_.wall) / 1e6, static_cast<double>(longest_.cpu) / 1e6};
    }

private:
    struct Instant {
        qint64 wall = 0;
        qint64 cpu = 0;
    };

    static qint64 threadCPU() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

    void tick() {
        const Instant now{clock_.nsecsElapsed(), threadCPU()};
        longest_.wall = std::max(longest_.wall, now.wall - last_.wall);
        longest_.cpu = std::max(longest_.cpu, now.cpu - last_.cpu);
        last_ = now;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    Instant last_;
    Instant longest_;
};

// Runs `pass` once per iteration and reports the longest stall it measured, over all
// iterations, and their mean. The pass starts and stops the meter around the part it measures.
template <class Pass> void reportStalls(benchmark::State& state, Pass pass) {
    StallMeter meter;
    StallMeter::Stall longest;
    double sum = 0;
    for (auto _ : state) {
        const StallMeter::Stall stall = pass(state, meter);
        longest.wallMs = std::max(longest.wallMs, stall.wallMs);
        longest.cpuMs = std::max(longest.cpuMs, stall.cpuMs);
        sum += stall.wallMs;
    }
    state.counters["longest_stall_ms"] = longest.wallMs;
    state.counters["mean_stall_ms"] = sum / static_cast<double>(state.iterations());
    state.counters["longest_stall_cpu_ms"] = longest.cpuMs;
}

// One pass to its end under the meter.
StallMeter::Stall syncMeasured(QuilmStore& store, StallMeter& meter) {
    meter.start();
    syncOnce(store);
    return meter.stop();
}

struct PullSetup {
    QTemporaryDir folder;
    APIClient client{QUrl("http://quilm.test"), std::string("token"),
                     std::make_shared<PreparedTransport>(fullPullReply())};

    std::shared_ptr<FileSnapshotStorage> storage() const {
        return std::make_shared<FileSnapshotStorage>(
            folder.filePath("snapshot.json").toStdString());
    }
};

// The decoding part of a pull on its own, for comparison.
void BM_DecodeFullPull(benchmark::State& state) {
    const std::string reply = fullPullReply();
    for (auto _ : state) {
        Decoded<SyncResponse> decoded = decodeJSON<SyncResponse>(reply);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(reply.size()));
}
BENCHMARK(BM_DecodeFullPull)->Unit(benchmark::kMillisecond);

void BM_FullPullIntoEmptyStore(benchmark::State& state) {
    PullSetup setup;
    for (auto _ : state) {
        state.PauseTiming();
        auto storage = setup.storage();
        (void)storage->erase();
        auto store =
            std::make_unique<QuilmStore>(setup.client, storage, QTimeZone::utc(), false, clock);
        state.ResumeTiming();
        syncOnce(*store);
        state.PauseTiming();
        if (store->tasks().size() != pullTasks)
            state.SkipWithError("the pull was not merged");
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FullPullIntoEmptyStore)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FullPullIntoFullStore(benchmark::State& state) {
    PullSetup setup;
    QuilmStore store(setup.client, setup.storage(), QTimeZone::utc(), false, clock);
    syncOnce(store);
    for (auto _ : state)
        syncOnce(store);
    if (store.tasks().size() != pullTasks)
        state.SkipWithError("the pull was not merged");
}
BENCHMARK(BM_FullPullIntoFullStore)->Unit(benchmark::kMillisecond)->Iterations(20);

// A full pull of range(0) tasks, into an empty store (range(1) == 0) or into one that holds
// them all with other titles (range(1) == 1).
void BM_PullStall(benchmark::State& state) {
    const int taskCount = static_cast<int>(state.range(0));
    const bool filled = state.range(1) == 1;
    QTemporaryDir folder;
    const auto transport = std::make_shared<PreparedTransport>(
        std::vector<std::string>{fullPullReply(taskCount), fullPullReply(taskCount, " again")});
    const APIClient client(QUrl("http://quilm.test"), std::string("token"), transport);
    reportStalls(state, [&](benchmark::State& state, StallMeter& meter) {
        state.PauseTiming();
        auto storage =
            std::make_shared<FileSnapshotStorage>(folder.filePath("snapshot.json").toStdString());
        (void)storage->erase();
        auto store = std::make_unique<QuilmStore>(client, storage, QTimeZone::utc(), false, clock);
        if (filled)
            syncOnce(*store);
        transport->prepareNext();
        state.ResumeTiming();
        const StallMeter::Stall stall = syncMeasured(*store, meter);
        state.PauseTiming();
        if (store->tasks().size() != static_cast<std::size_t>(taskCount))
            state.SkipWithError("the pull was not merged");
        store.reset();
        state.ResumeTiming();
        return stall;
    });
}
BENCHMARK(BM_PullStall)
    ->ArgsProduct({{1'000, 10'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

QCoro::Task<void> enter(QUrl baseURL, std::shared_ptr<HTTPTransport> transport,
                        std::optional<APIResult<SignedIn>>& result) {
    APIClient::Entry entry{"bench@example.com", "long enough password", true, "UTC", "bench"};
    result = co_await APIClient::enter(std::move(entry), std::move(baseURL), std::move(transport));
}

// Keeps nothing: shows what the network and the server alone cost a push.
class DiscardingStorage final : public SnapshotStorage {
public:
    std::expected<std::optional<Snapshot>, StorageError> load() override { return std::nullopt; }
    std::expected<void, StorageError> save(const Snapshot&) override { return {}; }
    std::expected<void, StorageError> erase() override { return {}; }
    std::expected<void, StorageError> saveWritten(const SnapshotWriter&) override { return {}; }
};

enum class Kept { nowhere, memory, file };

// 1,000 task creations queued offline, then one pass that sends them one by one and pulls.
// The stall is measured over the pass, not while the writes are queued.
void BM_PushQueuedWrites(benchmark::State& state, Kept kept) {
    constexpr int writes = 1000;
    test::ServerProcess server;
    if (!server.start()) {
        state.SkipWithError(("the server did not start: " + server.error()).c_str());
        return;
    }
    auto transport = std::make_shared<NetworkTransport>();
    std::optional<APIResult<SignedIn>> signedIn;
    const QUrl baseURL(QString::fromStdString(server.baseURL()));
    QCoro::Task<void> entering = enter(baseURL, transport, signedIn);
    while (!signedIn)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!*signedIn) {
        state.SkipWithError(("sign-in failed: " + signedIn->error().message()).c_str());
        return;
    }
    APIClient client(baseURL, (*signedIn)->token, transport);
    QTemporaryDir folder;
    std::shared_ptr<SnapshotStorage> storage = std::make_shared<DiscardingStorage>();
    if (kept == Kept::memory)
        storage = MemorySnapshotStorage::make();
    else if (kept == Kept::file)
        storage =
            std::make_shared<FileSnapshotStorage>(folder.filePath("snapshot.json").toStdString());
    QuilmStore store(client, storage, QTimeZone::utc(), false, clock);
    syncOnce(store);
    reportStalls(state, [&](benchmark::State& state, StallMeter& meter) {
        state.PauseTiming();
        for (int i = 0; i < writes; ++i)
            store.addTask(TaskDraft("Queued task " + std::to_string(i)));
        state.ResumeTiming();
        const StallMeter::Stall stall = syncMeasured(store, meter);
        if (!store.outbox().empty())
            state.SkipWithError("writes were left unsent");
        return stall;
    });
    state.SetItemsProcessed(state.iterations() * writes);
}
BENCHMARK_CAPTURE(BM_PushQueuedWrites, noSnapshot, Kept::nowhere)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_PushQueuedWrites, memorySnapshot, Kept::memory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_PushQueuedWrites, fileSnapshot, Kept::file)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace
