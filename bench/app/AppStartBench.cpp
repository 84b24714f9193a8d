// Start-up: the time from starting the app binary to the first frame of its window, signed in to
// an account of 10,000 tasks (snapshot file on disk, sign-in in the keychain), beside the same
// for an empty QML window, a window listing 10,000 rows, and the load of that snapshot on its
// own. Goal: the app's first frame within 1.5 x the window listing 10,000 rows.
//
// Needs a keychain: run it as tests/support/with-keyring.sh build/bench/app/app_start_bench.
// Windows draw offscreen (QT_QPA_PLATFORM=offscreen) unless QUILM_BENCH_PLATFORM names another.

#include "Model/SnapshotStorage.h"
#include "session/CredentialStore.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace quilm;

constexpr int taskCount = 10000;

// 10,000 tasks of everyday size over the lists, 100 projects, tags on most.
Snapshot makeAccount() {
    Snapshot snapshot;
    const std::string stamp = "2025-02-01T08:00:00.000Z";
    for (int p = 0; p < 100; ++p) {
        Project& project = snapshot.projects.emplace_back();
        project.id = "p" + std::to_string(p);
        project.title = "Renovate room " + std::to_string(p);
        project.when = Bucket::anytime;
        project.position = p;
        project.createdAt = project.updatedAt = stamp;
    }
    const Bucket buckets[] = {Bucket::inbox, Bucket::anytime, Bucket::someday};
    for (int i = 0; i < taskCount; ++i) {
        QuilmTask& task = snapshot.tasks.emplace_back();
        task.id = "t" + std::to_string(i);
        task.title = "Pick up the parcel from the post office, number " + std::to_string(i);
        task.when = buckets[i % 3];
        if (i % 5 == 0)
            task.projectId = "p" + std::to_string(i % 100);
        if (i % 2)
            task.tags = {"errand", "tag" + std::to_string(i % 40)};
        if (i % 7 == 0) {
            task.status = TaskStatus::completed;
            task.completedAt = stamp;
        }
        task.position = i;
        task.createdAt = task.updatedAt = stamp;
    }
    return snapshot;
}

// The account the app starts signed in to: its snapshot in a data folder of its own, its
// sign-in in the keychain. Made once for the whole run.
struct Account {
    QTemporaryDir home;
    Credentials credentials{QUrl("http://127.0.0.1:9"), "bench-token", std::string("bench")};
    std::string problem;

    Account() {
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        auto storage = FileSnapshotStorage::forAccount(credentials.cacheName());
        if (!storage || !storage->save(makeAccount()))
            problem = "could not write the snapshot";
        else if (!KeychainCredentials().save(credentials))
            problem = "no keychain: run under tests/support/with-keyring.sh";
    }
    ~Account() { KeychainCredentials().remove(); }
};

Account& account() {
    static Account made;
    return made;
}

// Starts a program and times it until it prints its first-frame line.
void timeFirstFrame(benchmark::State& state, const QString& program, const QStringList& arguments,
                    const QString& expected, const QProcessEnvironment& base) {
    for (auto _ : state) {
        QTemporaryDir runtime;
        QProcessEnvironment environment = base;
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        QProcess process;
        process.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        process.start(program, arguments);
        QByteArray output;
        while (!output.contains('\n') && process.waitForReadyRead(30000))
            output += process.readAllStandardOutput();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        process.waitForFinished(30000);
        if (!output.startsWith(expected.toUtf8())) {
            state.SkipWithError(("unexpected start: " + output + process.readAllStandardError())
                                    .toStdString()
                                    .c_str());
            return;
        }
    }
}

QProcessEnvironment windowEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM",
                       qEnvironmentVariable("QUILM_BENCH_PLATFORM", "offscreen"));
    return environment;
}

void BM_EmptyQmlWindowFirstFrame(benchmark::State& state) {
    timeFirstFrame(state, QStringLiteral(QUILM_EMPTY_WINDOW_BINARY), {}, "first frame",
                   windowEnvironment());
}
BENCHMARK(BM_EmptyQmlWindowFirstFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The floor under any window built with Qt Quick Controls: an ApplicationWindow with a menu bar
// and a text field, nothing else.
void BM_EmptyControlsWindowFirstFrame(benchmark::State& state) {
    timeFirstFrame(state, QStringLiteral(QUILM_EMPTY_WINDOW_BINARY), {"--controls"}, "first frame",
                   windowEnvironment());
}
BENCHMARK(BM_EmptyControlsWindowFirstFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The goal's yardstick: a Controls window showing a list of 10,000 rows (delegates made only
// for the rows in view). The signed-in app should reach its first frame within 1.5 x this.
void BM_ListWindowFirstFrame(benchmark::State& state) {
    timeFirstFrame(state, QStringLiteral(QUILM_EMPTY_WINDOW_BINARY), {"--list"}, "first frame",
                   windowEnvironment());
    state.counters["rows"] = taskCount;
}
BENCHMARK(BM_ListWindowFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SignedInAppFirstFrame(benchmark::State& state) {
    if (!account().problem.empty()) {
        state.SkipWithError(account().problem.c_str());
        return;
    }
    QProcessEnvironment environment = windowEnvironment();
    environment.insert("XDG_DATA_HOME", account().home.path());
    environment.insert("QUILM_SERVER", "http://127.0.0.1:9");
    environment.insert("QUILM_FIRST_FRAME", "-");
    timeFirstFrame(state, QStringLiteral(QUILM_APP_BINARY), {}, "first frame: mainView",
                   environment);
    state.counters["tasks"] = taskCount;
}
BENCHMARK(BM_SignedInAppFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// What the app's start spends on reading its snapshot, for the goal's allowance.
void BM_SnapshotLoad(benchmark::State& state) {
    if (!account().problem.empty()) {
        state.SkipWithError(account().problem.c_str());
        return;
    }
    auto storage = FileSnapshotStorage::forAccount(account().credentials.cacheName());
    for (auto _ : state) {
        auto loaded = storage->load();
        if (!loaded || !*loaded) {
            state.SkipWithError("the snapshot does not load");
            return;
        }
        benchmark::DoNotOptimize((*loaded)->tasks.size());
    }
}
BENCHMARK(BM_SnapshotLoad)->Unit(benchmark::kMillisecond);

} // namespace
