// The sidebar of a big account after an edit: the time from the store's change signal until the
// sidebar's row model and status strip are up to date, and the same with the edit itself, for a
// task edit (badges and tags), a project edit and an area edit (the sections).

#include "Model/SnapshotStorage.h"
#include "Store/QuilmStore.h"
#include "scene/SceneState.h"
#include "viewmodels/SidebarModel.h"
#include "viewmodels/SyncStatusModel.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <random>

namespace {

using namespace quilm;

const QDateTime start(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC);
constexpr int taskCount = 10000;
constexpr int projectCount = 300;
constexpr int areaCount = 30;
constexpr int tagCount = 200;

// 10,000 tasks over every list, 300 projects (two thirds in 30 areas), 200 tags in use.
Snapshot makeAccount() {
    std::mt19937 random(7);
    Snapshot snapshot;
    const std::string stamp = "2025-02-01T08:00:00.000Z";
    for (int a = 0; a < areaCount; ++a) {
        Area area;
        area.id = "area" + std::to_string(a);
        area.title = "Area of responsibility " + std::to_string(a);
        area.position = a;
        area.createdAt = area.updatedAt = stamp;
        snapshot.areas.push_back(area);
    }
    for (int p = 0; p < projectCount; ++p) {
        Project project;
        project.id = "project" + std::to_string(p);
        project.title = "Project number " + std::to_string(p);
        project.when = Bucket::anytime;
        if (p % 3 != 0)
            project.areaId = "area" + std::to_string(p % areaCount);
        project.position = p;
        project.createdAt = project.updatedAt = stamp;
        snapshot.projects.push_back(project);
    }
    const Day today = Day::from(start, QTimeZone::utc());
    for (int i = 0; i < taskCount; ++i) {
        QuilmTask task;
        task.id = "task" + std::to_string(i);
        task.title = "Call the plumber about the kitchen sink " + std::to_string(i);
        task.position = 1000.0 * i;
        task.createdAt = task.updatedAt = stamp;
        task.tags = {"tag" + std::to_string(random() % tagCount),
                     "tag" + std::to_string(random() % tagCount)};
        switch (i % 6) {
        case 0:
            break; // inbox
        case 1:
            task.when = Bucket::anytime;
            task.scheduledFor = today.adding(static_cast<int>(random() % 5) - 2);
            break;
        case 2:
            task.when = Bucket::someday;
            break;
        case 3:
            task.when = Bucket::anytime;
            task.status = TaskStatus::completed;
            task.completedAt = stamp;
            break;
        default:
            task.when = Bucket::anytime;
            task.projectId = "project" + std::to_string(i % projectCount);
        }
        snapshot.tasks.push_back(task);
    }
    return snapshot;
}

struct Sidebar {
    QuilmStore store{APIClient(QUrl("http://127.0.0.1:9"), std::nullopt, nullptr),
                     MemorySnapshotStorage::make(makeAccount()), QTimeZone::utc(), false,
                     [] { return start; }};
    SceneState state{SidebarItem::forList(ListKind::today)};
    SidebarModel rows;
    SyncStatusModel strip;

    Sidebar() {
        rows.setStore(&store);
        rows.setState(&state);
        strip.setStore(&store);
    }

    // Runs what the edit queued: the rows' refresh and the store's own deferred work.
    static void settle() { QCoreApplication::sendPostedEvents(); }
};

// The edits measured; each changes something every time it runs.
void signalOnly(Sidebar& s, int) {
    emit s.store.tasksChanged();
}

void editTask(Sidebar& s, int n) {
    TaskChanges changes;
    // Each task goes to Today and back on alternate rounds.
    changes.when = (n / 100) % 2 ? WhenInput::today() : WhenInput::inbox();
    s.store.updateTask("task" + std::to_string(6 * (n % 100)), changes);
}

void editProject(Sidebar& s, int n) {
    ProjectChanges changes;
    changes.title = "Renamed project " + std::to_string(n);
    s.store.updateProject("project1", changes);
}

void editArea(Sidebar& s, int n) {
    s.store.renameArea("area1", "Renamed area " + std::to_string(n));
}

// A fixed number of runs: the timed part is now so short that the benchmark's own choice would
// repeat the untimed edit for minutes.
template <void (*Edit)(Sidebar&, int)> void BM_SidebarUpToDateAfterSignal(benchmark::State& st) {
    Sidebar s;
    int n = 0;
    for (auto _ : st) {
        st.PauseTiming();
        Edit(s, ++n);
        st.ResumeTiming();
        // The rows' pending refresh alone; the strip updated inside the signal already.
        s.rows.refresh();
        st.PauseTiming();
        Sidebar::settle();
        st.ResumeTiming();
    }
    benchmark::DoNotOptimize(s.rows.rowCount());
}

template <void (*Edit)(Sidebar&, int)> void BM_EditAndSidebarUpToDate(benchmark::State& st) {
    Sidebar s;
    int n = 0;
    for (auto _ : st) {
        Edit(s, ++n);
        Sidebar::settle();
    }
    benchmark::DoNotOptimize(s.rows.rowCount());
}

// A window's sidebar given the account's store: the walk of every task for the badges and the
// tags, the sections, and the rows, as at start once the store is in.
void BM_SidebarFilledFromStore(benchmark::State& st) {
    Sidebar s;
    std::optional<SidebarModel> rows;
    for (auto _ : st) {
        st.PauseTiming();
        rows.reset();
        rows.emplace();
        st.ResumeTiming();
        rows->setStore(&s.store);
    }
    benchmark::DoNotOptimize(rows->rowCount());
}
BENCHMARK(BM_SidebarFilledFromStore)->Name("SidebarFilledFromStore")->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_SidebarUpToDateAfterSignal<editTask>)
    ->Name("SidebarAfterSignal/TaskEdit")
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SidebarUpToDateAfterSignal<editProject>)
    ->Name("SidebarAfterSignal/ProjectEdit")
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SidebarUpToDateAfterSignal<editArea>)
    ->Name("SidebarAfterSignal/AreaEdit")
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SidebarUpToDateAfterSignal<signalOnly>)
    ->Name("SidebarAfterSignal/TasksUnchanged")
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditAndSidebarUpToDate<editTask>)
    ->Name("EditAndSidebar/TaskEdit")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditAndSidebarUpToDate<editProject>)
    ->Name("EditAndSidebar/ProjectEdit")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditAndSidebarUpToDate<editArea>)
    ->Name("EditAndSidebar/AreaEdit")
    ->Unit(benchmark::kMicrosecond);

} // namespace

namespace {
// For comparison, the store's own queries that the sidebar stands for, on warm caches:
// count(inbox), count(today), allTags, activeProjects.
void BM_Queries(benchmark::State& st) {
    Sidebar s;
    for (auto _ : st) {
        switch (st.range(0)) {
        case 0:
            benchmark::DoNotOptimize(s.store.count(ListKind::inbox));
            break;
        case 1:
            benchmark::DoNotOptimize(s.store.count(ListKind::today));
            break;
        case 2:
            benchmark::DoNotOptimize(s.store.allTags());
            break;
        case 3:
            benchmark::DoNotOptimize(s.store.activeProjects());
            break;
        }
    }
}
BENCHMARK(BM_Queries)->Name("StoreQuery")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
} // namespace
