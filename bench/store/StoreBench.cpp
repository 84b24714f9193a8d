// The store under a realistic account: edits with their save to a real snapshot file, the list
// queries, search, a one-row reorder and trashing a big project.

#include "Model/SnapshotStorage.h"
#include "Store/QuilmStore.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>

namespace {

using namespace quilm;

// One fixed instant serves as "now". Every timestamp in the account is derived from it, and
// Fixture gives the store a clock that returns it, so the list contents are the same on every run.
const QDateTime start(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC);

// stampAt(3) is three days before start, as an ISO string with milliseconds.
std::string stampAt(int daysAgo) {
    return start.addDays(-daysAgo).toString(Qt::ISODateWithMs).toStdString();
}

// An account of `count` tasks spread over every list, a few dozen projects (the first holding
// 1,000 tasks), areas and headings.
Snapshot makeAccount(int count) {
    // The fixed seed gives the same account for the same count, so figures can be compared between
    // runs.
    std::mt19937 random(42);
    Snapshot snapshot;
    for (int p = 0; p < 40; ++p) {
        Project project;
        project.id = "project" + std::to_string(p);
        project.title = "Project number " + std::to_string(p);
        project.when = Bucket::anytime;
        project.position = p;
        project.createdAt = project.updatedAt = stampAt(100);
        snapshot.projects.push_back(project);
    }
    const Day today = Day::from(start, QTimeZone::utc());
    snapshot.tasks.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        QuilmTask task;
        task.id = "task" + std::to_string(i);
        task.title = "Call the plumber about the kitchen sink " + std::to_string(i);
        if (i % 3 == 0)
            task.notes = "Ask whether Tuesday works; bring the old receipt and the warranty card.";
        // Positions grow by 1,000 with the index, so creation order and position order agree.
        task.position = 1000.0 * i;
        task.createdAt = task.updatedAt = stampAt(30);
        if (i % 4 == 0)
            task.tags = {"home", "errand"};
        if (i % 10 == 0)
            task.checklist = {{"c" + std::to_string(i), "First step", false},
                              {"d" + std::to_string(i), "Second step", true}};
        // Tasks 0 to 999 make up project0, which the trash benchmark uses. From task 1,000 on,
        // every seventh task goes to project 1 + i % 39, which ranges from 1 to 39 and is never 0.
        // For example, task 1001 goes to project27.
        if (i < 1000) {
            task.projectId = "project0";
        } else if (i % 7 == 0) {
            task.projectId = "project" + std::to_string(1 + i % 39);
        }
        // Each draw from 0 to 9 picks a list. 0–2 are finished, one in five of them canceled. 3
        // leaves when at its default. 4 is someday. 5 is scheduled today or up to 4 days back. 6
        // is 1 to 60 days ahead. 7 is trashed. 8–9 are anytime, with a deadline within 10 days
        // either side on one in four. Cases that make further draws shift the random sequence for
        // every later task.
        switch (random() % 10) {
        case 0:
        case 1:
        case 2: // finished
            task.status = random() % 5 == 0 ? TaskStatus::canceled : TaskStatus::completed;
            task.completedAt = stampAt(static_cast<int>(random() % 60));
            task.when = Bucket::anytime;
            break;
        case 3: // inbox
            break;
        case 4: // someday
            task.when = Bucket::someday;
            break;
        case 5: // today or overdue
            task.when = Bucket::anytime;
            task.scheduledFor = today.adding(-static_cast<int>(random() % 5));
            break;
        case 6: // upcoming
            task.when = Bucket::anytime;
            task.scheduledFor = today.adding(1 + static_cast<int>(random() % 60));
            break;
        case 7: // trash
            task.deletedAt = stampAt(static_cast<int>(random() % 20));
            break;
        default:
            task.when = Bucket::anytime;
            if (random() % 4 == 0)
                task.deadline = today.adding(static_cast<int>(random() % 20) - 10);
        }
        snapshot.tasks.push_back(std::move(task));
    }
    return snapshot;
}

// Encodes every save into memory and keeps nothing: the cost of a save without the file system.
class EncodeOnlyStorage final : public SnapshotStorage {
public:
    // The store's load receives the prepared account by move.
    std::expected<std::optional<Snapshot>, StorageError> load() override {
        return std::move(first);
    }
    // save goes through saveWritten, so both save paths do the same encoding.
    std::expected<void, StorageError> save(const Snapshot& snapshot) override {
        return saveWritten([&](JSONWriter& out) { JSONCodec<Snapshot>::write(out, snapshot); });
    }
    std::expected<void, StorageError> erase() override { return {}; }
    // The buffer is handed to the writer and taken back after each save, so one string carries
    // over from save to save. DoNotOptimize stops the compiler from discarding the encoded result.
    std::expected<void, StorageError> saveWritten(const SnapshotWriter& write) override {
        JSONWriter writer(std::move(buffer), 1 << 20);
        write(writer);
        buffer = writer.take();
        benchmark::DoNotOptimize(buffer.data());
        return {};
    }

    std::optional<Snapshot> first;
    std::string buffer;
};

// A file in a temporary folder on disk, or in memory-backed /dev/shm (the file system's cost
// without the disk's), the memory storage, or encoding only.
enum class Storage { file, shmFile, memory, encodeOnly };

// Builds a store over an account of `count` tasks. For encodeOnly, the store loads the account
// straight from memory. For every other kind, the account is first saved into the chosen storage
// and the store loads it from there.
struct Fixture {
    explicit Fixture(int count, Storage kind) {
        std::shared_ptr<SnapshotStorage> storage;
        if (kind == Storage::encodeOnly) {
            auto encodeOnly = std::make_shared<EncodeOnlyStorage>();
            encodeOnly->first = makeAccount(count);
            storage = encodeOnly;
        } else if (kind == Storage::file || kind == Storage::shmFile) {
            QTemporaryDir& where = kind == Storage::file ? folder : shmFolder;
            storage =
                std::make_shared<FileSnapshotStorage>(where.filePath("bench.json").toStdString());
        } else {
            storage = std::make_shared<MemorySnapshotStorage>();
        }
        if (kind != Storage::encodeOnly)
            storage->save(makeAccount(count));
        // The last argument makes the store's clock always return start, which matches the dates
        // in the account.
        store = std::make_unique<QuilmStore>(
            APIClient(QUrl("http://127.0.0.1:9"), std::nullopt, nullptr), storage, QTimeZone::utc(),
            false, [] { return start; });
    }

    // Both folders are members declared before store. They therefore exist before the constructor
    // body runs and are removed only after the store has been destroyed.
    QTemporaryDir folder;
    QTemporaryDir shmFolder{"/dev/shm/quilm-bench-XXXXXX"};
    std::unique_ptr<QuilmStore> store;
};

// Reports the median of the timed iterations, which the targets are stated in.
template <class Body> void timeEach(benchmark::State& state, Body body) {
    // Times each call itself and hands the time to the framework through SetIterationTime, which
    // is why these benchmarks use UseManualTime. nth_element finds the median without a full sort;
    // with 40 iterations the reported median is ms[20].
    std::vector<double> ms;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        body();
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - begin).count();
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
    }
    std::nth_element(ms.begin(), ms.begin() + static_cast<std::ptrdiff_t>(ms.size() / 2), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
}

// Each edit sets a new title through the counter n, so every updateTask call is a real change.
// task5000 exists at both 10,000 and 100,000 tasks.
void BM_UpdateTaskWithSave(benchmark::State& state) {
    Fixture fixture(static_cast<int>(state.range(0)), Storage::file);
    int n = 0;
    timeEach(state, [&] {
        TaskChanges changes;
        changes.title = "Edited title " + std::to_string(++n);
        fixture.store->updateTask("task5000", changes);
    });
}
BENCHMARK(BM_UpdateTaskWithSave)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

// The same edit saved to a file in /dev/shm: the file system without the disk.
void BM_UpdateTaskWithSaveToShm(benchmark::State& state) {
    Fixture fixture(static_cast<int>(state.range(0)), Storage::shmFile);
    int n = 0;
    timeEach(state, [&] {
        TaskChanges changes;
        changes.title = "Edited title " + std::to_string(++n);
        fixture.store->updateTask("task5000", changes);
    });
}
BENCHMARK(BM_UpdateTaskWithSaveToShm)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

// The same edit, its save encoded in memory only: what the edit costs before the file system.
void BM_UpdateTaskEncodeOnly(benchmark::State& state) {
    Fixture fixture(static_cast<int>(state.range(0)), Storage::encodeOnly);
    int n = 0;
    timeEach(state, [&] {
        TaskChanges changes;
        changes.title = "Edited title " + std::to_string(++n);
        fixture.store->updateTask("task5000", changes);
    });
}
BENCHMARK(BM_UpdateTaskEncodeOnly)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

// The static fixture is rebuilt only when the task count wanted in range(1) differs from
// store->tasks().size(), so runs of the same size can share one account.
void BM_TasksInList(benchmark::State& state) {
    static std::unique_ptr<Fixture> fixture;
    if (!fixture || fixture->store->tasks().size() != static_cast<std::size_t>(state.range(1)))
        fixture = std::make_unique<Fixture>(static_cast<int>(state.range(1)), Storage::memory);
    // range(0) is cast straight to ListKind, so each value from 0 to 6 must be a member of that
    // enum.
    const auto list = static_cast<ListKind>(state.range(0));
    std::size_t size = 0;
    timeEach(state, [&] {
        auto result = fixture->store->tasks(list);
        size = result.size();
        benchmark::DoNotOptimize(result);
    });
    // The label shows the list and the size of the last result.
    state.SetLabel(std::string(toString(list)) + " " + std::to_string(size) + " tasks");
}
BENCHMARK(BM_TasksInList)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {10000, 100000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_CountInList(benchmark::State& state) {
    static std::unique_ptr<Fixture> fixture;
    if (!fixture || fixture->store->tasks().size() != static_cast<std::size_t>(state.range(1)))
        fixture = std::make_unique<Fixture>(static_cast<int>(state.range(1)), Storage::memory);
    const auto list = static_cast<ListKind>(state.range(0));
    timeEach(state, [&] { benchmark::DoNotOptimize(fixture->store->count(list)); });
    state.SetLabel(std::string(toString(list)));
}
BENCHMARK(BM_CountInList)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {10000, 100000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// "receipt" occurs in the notes of every task whose index is a multiple of 3, for example 3,334 of
// 10,000.
void BM_SearchTasks(benchmark::State& state) {
    Fixture fixture(static_cast<int>(state.range(0)), Storage::memory);
    timeEach(state, [&] { benchmark::DoNotOptimize(fixture.store->searchTasks("receipt")); });
}
BENCHMARK(BM_SearchTasks)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Uses the framework's own timing. The anytime list is fetched while timing is paused, so only
// moveTasks, called with rows {0} and 3, and its save to file are timed.
void BM_MoveOneRow(benchmark::State& state) {
    Fixture fixture(static_cast<int>(state.range(0)), Storage::file);
    for (auto _ : state) {
        state.PauseTiming();
        const auto shown = fixture.store->tasks(ListKind::anytime);
        state.ResumeTiming();
        fixture.store->moveTasks(shown, {0}, 3);
    }
}
BENCHMARK(BM_MoveOneRow)->Arg(10000)->Arg(100000)->Iterations(20)->Unit(benchmark::kMillisecond);

// Times trashing project0's 1,000 tasks, including the save. The restore runs while timing is
// paused, so each iteration starts with the project in place.
void BM_TrashProjectOf1000Tasks(benchmark::State& state) {
    Fixture fixture(static_cast<int>(state.range(0)), Storage::file);
    for (auto _ : state) {
        fixture.store->trashProject("project0");
        state.PauseTiming();
        fixture.store->restoreProject("project0");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TrashProjectOf1000Tasks)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

} // namespace
