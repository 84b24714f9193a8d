// The list pane's main-thread work at 10,000 tasks: opening a list until its model is filled, an
// edit through the inline editor until the row shows it, a quick add until the task is listed,
// a completion until the task has left the list, and a search keystroke until the rows show
// its results. Each runs once with a storage whose save costs nothing and once with the real
// snapshot file, so the save's share shows on its own.

#include "Model/SnapshotStorage.h"
#include "Store/QuilmStore.h"
#include "viewmodels/QuickAdd.h"
#include "viewmodels/TaskEditorModel.h"
#include "viewmodels/TaskListModel.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

using namespace quilm;

const QDateTime start(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC);

// 10,000 open Anytime tasks (every one of them in the list), or as many finished ones.
Snapshot makeAccount(int count, bool finished) {
    Snapshot snapshot;
    snapshot.tasks.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        QuilmTask task;
        task.id = "task" + std::to_string(100000 + i);
        task.title = "Call the plumber about the kitchen sink " + std::to_string(i);
        if (i % 3 == 0)
            task.notes = "Ask whether Tuesday works; bring the old receipt and the warranty card.";
        if (i % 4 == 0)
            task.tags = {"home", "errand"};
        if (i % 10 == 0)
            task.checklist = {{"c" + std::to_string(i), "First step", false},
                              {"d" + std::to_string(i), "Second step", true}};
        task.when = Bucket::anytime;
        task.position = 1000.0 * i;
        task.createdAt = task.updatedAt = "2025-01-01T00:00:00.000Z";
        if (finished) {
            task.status = TaskStatus::completed;
            task.completedAt = start.addSecs(-i).toString(Qt::ISODateWithMs).toStdString();
        }
        snapshot.tasks.push_back(std::move(task));
    }
    return snapshot;
}

// Loads the account and then saves nothing: the work without the save.
class NoSaveStorage final : public SnapshotStorage {
public:
    explicit NoSaveStorage(Snapshot snapshot) : first_(std::move(snapshot)) {}
    std::expected<std::optional<Snapshot>, StorageError> load() override {
        return std::move(first_);
    }
    std::expected<void, StorageError> save(const Snapshot&) override { return {}; }
    std::expected<void, StorageError> erase() override { return {}; }
    std::expected<void, StorageError> saveWritten(const SnapshotWriter&) override { return {}; }

private:
    std::optional<Snapshot> first_;
};

struct Account {
    Account(bool withSave, bool finished) {
        Snapshot snapshot = makeAccount(10000, finished);
        std::shared_ptr<SnapshotStorage> storage;
        if (withSave) {
            storage =
                std::make_shared<FileSnapshotStorage>(folder.filePath("bench.json").toStdString());
            storage->save(snapshot);
        } else {
            storage = std::make_shared<NoSaveStorage>(std::move(snapshot));
        }
        store = std::make_unique<QuilmStore>(
            APIClient(QUrl("http://127.0.0.1:9"), std::nullopt, nullptr), storage, QTimeZone::utc(),
            false, [] { return start; });
    }
    QTemporaryDir folder;
    std::unique_ptr<QuilmStore> store;
};

// Times each run of `body`; what it returns is dropped after the clock stops.
template <class Body> void timeEach(benchmark::State& state, Body body) {
    std::vector<double> ms;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        auto kept = body();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        (void)kept;
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
    }
    std::nth_element(ms.begin(), ms.begin() + std::ptrdiff_t(ms.size() / 2), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
}

// Anytime of a fresh account, listed as the pane lists it.
struct AnytimePane {
    explicit AnytimePane(bool withSave) : account(withSave, false) {
        model.setState(&scene);
        model.setStore(account.store.get());
        model.setItem(SidebarItem::forList(ListKind::anytime));
    }
    Account account;
    SceneState scene;
    TaskListModel model;
};

// Runs once without the save (save:0) and once with it (save:1).
void withAndWithoutSave(benchmark::internal::Benchmark* bench) {
    bench->ArgName("save")->Arg(0)->Arg(1)->UseManualTime()->Iterations(40)->Unit(
        benchmark::kMillisecond);
}

// Opening Anytime (10,000 rows) or the Logbook (10,000 finished rows) until the model is filled.
void BM_OpenList(benchmark::State& state) {
    const bool logbook = state.range(0) == 1;
    Account account(false, logbook);
    SceneState scene;
    timeEach(state, [&] {
        auto model = std::make_unique<TaskListModel>();
        model->setState(&scene);
        model->setStore(account.store.get());
        model->setItem(SidebarItem::forList(logbook ? ListKind::logbook : ListKind::anytime));
        benchmark::DoNotOptimize(model->rowCount());
        return model; // closing the list is not part of opening it
    });
}
BENCHMARK(BM_OpenList)
    ->ArgName("logbook")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

// Typing a new title into the editor of a row in the middle of Anytime, committing it, until the
// row's title reads the new text.
void BM_EditThroughEditor(benchmark::State& state) {
    AnytimePane pane(state.range(0) == 1);
    TaskEditorModel editor;
    editor.setState(&pane.scene);
    editor.setStore(pane.account.store.get());
    editor.setTaskID("task105000");
    const int row = pane.model.rowOfTask("task105000");
    int n = 0;
    timeEach(state, [&] {
        const QString title = QStringLiteral("Edited title %1").arg(++n);
        editor.setProperty("title", title);
        editor.commit();
        if (pane.model.index(row).data(TaskListModel::TitleRole).toString() != title)
            state.SkipWithError("the row does not show the edit");
        return 0;
    });
}
BENCHMARK(BM_EditThroughEditor)->Apply(withAndWithoutSave);

// A title typed into quick add in Anytime, until the new task is a row of the list.
void BM_QuickAdd(benchmark::State& state) {
    AnytimePane pane(state.range(0) == 1);
    QuickAddModel field;
    field.setStore(pane.account.store.get());
    field.setProperty("item", QVariant::fromValue(SidebarItem::forList(ListKind::anytime)));
    timeEach(state, [&] {
        const int before = pane.model.rowCount();
        field.submit(QStringLiteral("Buy milk"));
        if (pane.model.rowCount() != before + 1)
            state.SkipWithError("the task is not listed");
        return 0;
    });
}
BENCHMARK(BM_QuickAdd)->Apply(withAndWithoutSave);

// The checkbox of a row in the middle of Anytime, until the completed task has left the list;
// it is reopened untimed, so each run completes a task of a full list.
void BM_CompleteFromList(benchmark::State& state) {
    AnytimePane pane(state.range(0) == 1);
    int n = 0;
    timeEach(state, [&] {
        const QString id = QStringLiteral("task%1").arg(105000 + n++);
        const int before = pane.model.rowCount();
        pane.model.perform(id, TaskActionKind::Toggle);
        if (pane.model.rowCount() != before - 1)
            state.SkipWithError("the task is still listed");
        return 0;
    });
}
BENCHMARK(BM_CompleteFromList)->Apply(withAndWithoutSave);

// One letter typed into search over 10,000 tasks and one erased, until the rows show the
// results of the new text.
void BM_SearchKeystroke(benchmark::State& state) {
    Account account(false, false);
    SceneState scene;
    TaskListModel model;
    model.setState(&scene);
    model.setStore(account.store.get());
    model.setItem(SidebarItem::forSearch());
    scene.setSearchText("plumber 1");
    int n = 0;
    timeEach(state, [&] {
        scene.setSearchText(n++ % 2 ? "plumber 1" : "plumber 12");
        benchmark::DoNotOptimize(model.rowCount());
        return 0;
    });
}
BENCHMARK(BM_SearchKeystroke)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// The store's query alone, the floor under opening the list.
void BM_StoreQueryOnly(benchmark::State& state) {
    Account account(false, false);
    timeEach(state, [&] { return account.store->tasks(ListKind::anytime); });
}
BENCHMARK(BM_StoreQueryOnly)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace
