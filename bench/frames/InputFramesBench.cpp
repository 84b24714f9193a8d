// Input to pixels at 10,000 tasks: the real main window, offscreen, signed in to an account whose
// Anytime holds 10,000 tasks and whose snapshot is a real file. Each run sends one input event and
// stops the clock at the first frame swapped once the interaction's effect is in the items, so
// the time holds the handler, the store's edit and save, the models and the frame. Beside it, the
// same for a trivial window: a click that recolours a rectangle. The app draws with its own
// controls style, as for its users. Medians in "median_ms"; a list switch also reports when its
// frames stop ("settled_ms").
//
//   build/bench/frames/input_frames_bench --benchmark_filter=Floor|Complete

#include "MainWindowDriver.h"
#include "ScriptedTransport.h"

#include "Model/SnapshotStorage.h"
#include "app/Theme.h"
#include "scene/SceneState.h"
#include "viewmodels/TaskListModel.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(QuilmPlugin)

namespace {

using namespace quilm;
using namespace quilm::test;

constexpr int taskCount = 10000;

// 10,000 open Anytime tasks with everyday badges, a few in Today, projects in areas, tags.
Snapshot makeAccount() {
    Snapshot snapshot;
    const std::string stamp = "2025-02-01T08:00:00.000Z";
    for (int a = 0; a < 5; ++a) {
        Area& area = snapshot.areas.emplace_back();
        area.id = "area" + std::to_string(a);
        area.title = "Area " + std::to_string(a);
        area.position = a;
        area.createdAt = area.updatedAt = stamp;
    }
    for (int p = 0; p < 40; ++p) {
        Project& project = snapshot.projects.emplace_back();
        project.id = "project" + std::to_string(p);
        project.title = "Project number " + std::to_string(p);
        project.when = Bucket::anytime;
        if (p % 2)
            project.areaId = "area" + std::to_string(p % 5);
        project.position = p;
        project.createdAt = project.updatedAt = stamp;
    }
    for (int i = 0; i < taskCount; ++i) {
        QuilmTask& task = snapshot.tasks.emplace_back();
        task.id = "task" + std::to_string(100000 + i);
        task.title = "Call the plumber about the kitchen sink " + std::to_string(i);
        task.when = Bucket::anytime;
        if (i % 3 == 0)
            task.notes = "Ask whether Tuesday works; bring the old receipt.";
        if (i % 4 == 0)
            task.tags = {"home", "tag" + std::to_string(i % 50)};
        if (i % 7 == 0)
            task.projectId = "project" + std::to_string(i % 40);
        if (i % 500 == 0)
            task.scheduledFor = Day("2025-03-04");
        task.position = 1000.0 * i;
        task.createdAt = task.updatedAt = stamp;
    }
    return snapshot;
}

// One turn of the event loop as the app's own loop takes it: outside exec(), processEvents() alone
// never deletes what was deleted later (a list's old rows), and those would pile up run after run,
// alive and bound.
void spin() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Times input events to the frames that show them.
class FrameClock {
public:
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;
    ~FrameClock() { QObject::disconnect(connection_); }

    explicit FrameClock(QQuickWindow* window) : window_(window) {
        clock_.start();
        connection_ = QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] {
            lastFrame_ = clock_.nsecsElapsed();
            if (shownAt_ < 0 && shown_ && shown_())
                shownAt_ = lastFrame_;
            if (partlyAt_ < 0 && partly_ && partly_())
                partlyAt_ = lastFrame_;
        });
    }

    // Milliseconds from the start of `input` to the first frame after which `shown` holds, or
    // -1 when none came within five seconds.
    double time(const std::function<void()>& input, std::function<bool()> shown,
                std::function<bool()> partly = nullptr) {
        shownAt_ = -1;
        partlyAt_ = -1;
        shown_ = std::move(shown);
        partly_ = std::move(partly);
        clock_.start();
        input();
        window_->update();
        while (shownAt_ < 0 && clock_.elapsed() < 5000)
            spin();
        shown_ = nullptr;
        partly_ = nullptr;
        return shownAt_ < 0 ? -1 : double(shownAt_) / 1e6;
    }

    // For the last time(): milliseconds to the first frame after which `partly` held, or -1.
    double partly() const { return partlyAt_ < 0 ? -1 : double(partlyAt_) / 1e6; }

    // Milliseconds from the last input to the last frame before `quiet` passes without one.
    double settle(int quiet = 250) {
        qint64 seen = lastFrame_;
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < quiet && clock_.elapsed() < 10000) {
            spin();
            if (lastFrame_ != seen) {
                seen = lastFrame_;
                idle.restart();
            }
        }
        return double(seen) / 1e6;
    }

private:
    QQuickWindow* window_;
    QMetaObject::Connection connection_;
    QElapsedTimer clock_;
    qint64 shownAt_ = -1;
    qint64 partlyAt_ = -1;
    qint64 lastFrame_ = 0;
    std::function<bool()> shown_;
    std::function<bool()> partly_;
};

// Waits for frames to stop, outside any timing.
void calm(QQuickWindow* window) {
    FrameClock(window).settle(150);
}

// One timed run: its time for the benchmark (a run that timed out, -1, counts as none) and its
// figure for the report.
void record(benchmark::State& state, std::vector<double>& ms, double took) {
    state.SetIterationTime(std::max(took, 0.0) / 1000);
    ms.push_back(took);
}

void report(benchmark::State& state, std::vector<double>& ms, const char* name = "median_ms") {
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters[name] = ms[ms.size() / 2];
    if (std::string(name) == "median_ms") {
        state.counters["min_ms"] = ms.front();
        state.counters["max_ms"] = ms.back();
    }
}

// The signed-in app on the 10,000-task account, made once.
struct App {
    QTemporaryDir folder;
    std::unique_ptr<MainWindowDriver> ui;
    // Tasks added by quick add so far.
    int quickAdded = 0;

    App() {
        const std::string path = folder.filePath("account.json").toStdString();
        (void)FileSnapshotStorage(path).save(makeAccount());
        SessionEnvironment environment = AppHarness::memoryEnvironment(
            ScriptedTransport::quiet(),
            Credentials{QUrl("http://quilm.test"), "tok", std::string("acct")});
        environment.makeStorage = [path](const Credentials&) {
            return std::make_shared<FileSnapshotStorage>(path);
        };
        environment.timeZone = [] { return QTimeZone::utc(); };
        environment.now = [] { return QDateTime(QDate(2025, 3, 4), QTime(9, 30), Qt::UTC); };
        ui = std::make_unique<MainWindowDriver>(std::move(environment));
        ui->window()->resize(1100, 800);
    }

    QQuickWindow* window() { return ui->window(); }

    void show(ListKind list) {
        ui->state().setSearchText({});
        ui->state().setSelection(SidebarItem::forList(list));
        AppHarness::waitFor([&] { return listCount() > 0; });
        calm(window());
    }

    QQuickItem* list() { return ui->find("taskList"); }
    int listCount() {
        QQuickItem* found = list();
        return found ? found->property("count").toInt() : 0;
    }
    // The delegate of a row, when the list has made one.
    QQuickItem* rowItem(int row) {
        QQuickItem* found = list();
        QQuickItem* item = nullptr;
        if (found)
            QMetaObject::invokeMethod(found, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item),
                                      Q_ARG(int, row));
        return item;
    }
    // Whether the row's delegate lies within the list's visible height.
    bool rowInView(int row) {
        QQuickItem* item = rowItem(row);
        QQuickItem* view = list();
        if (!item || !view)
            return false;
        const qreal top = item->y() - view->property("contentY").toReal();
        return top >= 0 && top + item->height() <= view->height();
    }
    QObject* listModel() {
        QQuickItem* pane = ui->find("taskListView");
        return pane ? pane->property("listModel").value<QObject*>() : nullptr;
    }
    int rowOfTask(const QString& id) {
        int row = -1;
        if (QObject* model = listModel())
            QMetaObject::invokeMethod(model, "rowOfTask", Q_RETURN_ARG(int, row),
                                      Q_ARG(QString, id));
        return row;
    }
    // The first task row on screen.
    QString firstVisibleTask() {
        auto* model = qobject_cast<TaskListModel*>(listModel());
        for (int row = 0; model && row < 50; ++row) {
            const QModelIndex index = model->index(row);
            if (index.data(TaskListModel::RowTypeRole).toInt() == TaskListModel::TaskRow &&
                rowInView(row))
                return index.data(TaskListModel::RecordIDRole).toString();
        }
        return {};
    }
};

// Made by the first benchmark that needs it and ended by main while the application lives: its
// window cannot outlive the QGuiApplication.
std::unique_ptr<App> made;

App& app() {
    if (!made)
        made = std::make_unique<App>();
    return *made;
}

void iterations(benchmark::internal::Benchmark* bench) {
    bench->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
}

// The floor: a window with one rectangle that a click recolours.
void BM_Floor(benchmark::State& state) {
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { width: 1100; height: 800; visible: true\n"
                    "  Rectangle { objectName: 'box'; anchors.fill: parent; color: 'white'\n"
                    "    TapHandler { onTapped: parent.color = Qt.rgba(Math.random(), 0.5, 0.5, 1) "
                    "} } }");
    auto* view = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!view) {
        state.SkipWithError("the window did not load");
        return;
    }
    QObject* root = view->findChild<QObject*>("box");
    (void)QTest::qWaitForWindowExposed(view);
    calm(view);
    FrameClock clock(view);
    std::vector<double> ms;
    for (auto _ : state) {
        const QColor before = root->property("color").value<QColor>();
        const double took = clock.time(
            [&] {
                QTest::mouseClick(view, Qt::LeftButton, {}, {300, 300});
            },
            [&] { return root->property("color").value<QColor>() != before; });
        record(state, ms, took);
        calm(view);
    }
    report(state, ms);
}
BENCHMARK(BM_Floor)->Apply(iterations);

// A click on the checkbox of the first task on screen in Anytime.
void BM_Complete(benchmark::State& state) {
    App& a = app();
    a.show(ListKind::anytime);
    FrameClock clock(a.window());
    std::vector<double> ms;
    for (auto _ : state) {
        const QString id = a.firstVisibleTask();
        QQuickItem* box = a.ui->find("checkbox-" + id);
        if (!box) {
            state.SkipWithError("no checkbox on screen");
            return;
        }
        const double took = clock.time([&] { a.ui->click(box); },
                                       [&] {
                                           const auto found =
                                               a.ui->store().tasks().find(id.toStdString());
                                           return found != a.ui->store().tasks().end() &&
                                                  found->second.status == TaskStatus::completed &&
                                                  a.rowOfTask(id) < 0;
                                       });
        record(state, ms, took);
        calm(a.window());
    }
    report(state, ms);
}
BENCHMARK(BM_Complete)->Apply(iterations);

// One letter typed into search, then one erased, until the list shows the new results.
void BM_SearchKeystroke(benchmark::State& state) {
    App& a = app();
    a.show(ListKind::anytime);
    a.ui->click("searchField");
    a.ui->type("sink 1");
    AppHarness::waitFor([&] { return a.ui->state().searchText() == "sink 1"; });
    calm(a.window());
    FrameClock clock(a.window());
    std::vector<double> ms;
    int n = 0;
    for (auto _ : state) {
        const bool typing = n++ % 2 == 0;
        const std::string wanted = typing ? "sink 12" : "sink 1";
        const int before = a.listCount();
        const double took = clock.time(
            [&] { typing ? a.ui->type("2") : a.ui->press(Qt::Key_Backspace); },
            [&] { return a.ui->state().searchText() == wanted && a.listCount() != before; });
        record(state, ms, took);
        calm(a.window());
    }
    report(state, ms);
    a.ui->press(Qt::Key_Escape);
}
BENCHMARK(BM_SearchKeystroke)->Apply(iterations);

// A click on a row's title opens its editor; Escape closes it between runs.
void BM_OpenEditor(benchmark::State& state) {
    App& a = app();
    a.show(ListKind::anytime);
    FrameClock clock(a.window());
    std::vector<double> ms;
    for (auto _ : state) {
        const QString id = a.firstVisibleTask();
        QQuickItem* title = a.ui->find("taskTitle-" + id);
        if (!title) {
            state.SkipWithError("no row on screen");
            return;
        }
        const double took = clock.time([&] { a.ui->click(title); },
                                       [&] {
                                           QQuickItem* editor = a.ui->find("taskEditor");
                                           return editor && editor->isVisible();
                                       });
        record(state, ms, took);
        calm(a.window());
        a.ui->press(Qt::Key_Escape);
        AppHarness::waitFor([&] { return a.ui->find("taskEditor") == nullptr; });
        calm(a.window());
    }
    // The window's first opening of an editor, when no benchmark before this one opened one.
    if (!ms.empty())
        state.counters["first_ms"] = ms.front();
    report(state, ms);
}
BENCHMARK(BM_OpenEditor)->Apply(iterations);

// Return in quick add, until the new task's row shows in the list ("listed_ms": until the row is
// in the list, on screen or not).
void BM_QuickAdd(benchmark::State& state) {
    App& a = app();
    a.show(ListKind::anytime);
    FrameClock clock(a.window());
    std::vector<double> ms, listed;
    for (auto _ : state) {
        a.ui->click("quickAddField");
        // A title no earlier run (nor repetition) used: the run looks its task up by it.
        const QString title = QStringLiteral("Quick %1").arg(++a.quickAdded);
        a.ui->type(title);
        calm(a.window());
        const std::size_t before = a.ui->store().tasks().size();
        std::string id;
        auto row = [&] {
            if (id.empty() && a.ui->store().tasks().size() != before)
                for (const auto& [key, task] : a.ui->store().tasks())
                    if (task.title == title.toStdString())
                        id = key;
            return id.empty() ? -1 : a.rowOfTask(QString::fromStdString(id));
        };
        const double took = clock.time([&] { a.ui->press(Qt::Key_Return); },
                                       [&] { return row() >= 0 && a.rowInView(row()); },
                                       [&] { return row() >= 0; });
        record(state, ms, took);
        listed.push_back(clock.partly());
        calm(a.window());
    }
    report(state, ms);
    report(state, listed, "listed_ms");
}
BENCHMARK(BM_QuickAdd)->Apply(iterations);

// A click on Anytime in the sidebar while Today shows: to the first frame with its rows, and to
// the last frame of the switch.
void BM_SwitchToList(benchmark::State& state) {
    App& a = app();
    FrameClock clock(a.window());
    std::vector<double> ms, settled;
    for (auto _ : state) {
        a.show(ListKind::today);
        const double took =
            clock.time([&] { a.ui->click(QStringLiteral("sidebarRow:list:anytime")); },
                       [&] { return a.listCount() >= taskCount && a.rowItem(0) != nullptr; });
        settled.push_back(clock.settle());
        record(state, ms, took);
    }
    report(state, ms);
    report(state, settled, "settled_ms");
}
BENCHMARK(BM_SwitchToList)->Apply(iterations);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    Theme::useStyle();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    made.reset();
    return 0;
}
