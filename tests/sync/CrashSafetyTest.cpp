// Crash safety. A process killed with SIGKILL while it saves snapshots must leave a file that
// loads and holds one of the two states it was switching between, never a torn or empty one;
// and an app killed while it pushes its outbox to a real server must lose no write.
//
// The test binary re-runs itself as the child: --save-loop FILE saves two distinct snapshots in
// turn, for ever; --push-once FILE syncs the store saved in FILE. The parent kills it at a
// random moment.

#include "API/APIClient.h"
#include "API/NetworkTransport.h"
#include "Model/SnapshotStorage.h"
#include "RunTask.h"
#include "ServerProcess.h"
#include "Store/QuilmStore.h"
#include "SyncTestClient.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace quilm;

namespace {

// Two states that differ in every part and in size, so that a file holding pieces of both, or a
// cut-off one, cannot pass for either.
Snapshot makeState(std::string_view tag, int taskCount) {
    Snapshot snapshot;
    snapshot.rev = taskCount;
    snapshot.needsFullSync = tag == "b";
    for (int i = 0; i < taskCount; ++i) {
        QuilmTask task;
        task.id = std::string(tag) + std::to_string(i);
        task.title = "Task " + std::to_string(i) + " of state " + std::string(tag);
        task.notes = std::string(200, tag[0]);
        task.tags = {"crash", std::string(tag)};
        task.checklist = {{task.id + "c", "step", i % 2 == 0}};
        task.position = i * 1024.5;
        task.createdAt = "2026-03-05T10:00:00.000Z";
        task.updatedAt = "2026-03-05T10:00:00.000Z";
        task.rev = i;
        snapshot.tasks.push_back(std::move(task));
    }
    Project project;
    project.id = std::string(tag) + "p";
    project.title = "Project " + std::string(tag);
    snapshot.projects.push_back(project);
    PendingWrite write;
    write.id = std::string(tag) + "w";
    write.method = "PATCH";
    write.path = "/v1/tasks/" + snapshot.tasks.front().id;
    write.body = JSONValue(JSONValue::Object{{"title", JSONValue(std::string(tag))}});
    write.entity = EntityRef(EntityKind::task, snapshot.tasks.front().id);
    snapshot.outbox.push_back(write);
    return snapshot;
}

const Snapshot& stateA() {
    static const Snapshot state = makeState("a", 300);
    return state;
}

const Snapshot& stateB() {
    static const Snapshot state = makeState("b", 450);
    return state;
}

// The child: tells the parent it runs, then saves A and B in turn until it is killed.
int saveLoop(const char* path, int readyFd) {
    FileSnapshotStorage storage(path);
    const Snapshot& a = stateA();
    const Snapshot& b = stateB();
    const char ready = 'r';
    if (::write(readyFd, &ready, 1) != 1) {
        return 2;
    }
    ::close(readyFd);
    for (bool useB = true;; useB = !useB) {
        if (!storage.save(useB ? b : a)) {
            return 3;
        }
    }
}

// The address and token of the pushing child come through its environment.
constexpr char urlVariable[] = "QUILM_CRASH_TEST_URL";
constexpr char tokenVariable[] = "QUILM_CRASH_TEST_TOKEN";

QDateTime systemClock() {
    return QDateTime::currentDateTimeUtc();
}

// The child: opens the store on the snapshot file and syncs its queued writes, once.
int pushOnce(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QUrl url(QString::fromLocal8Bit(qgetenv(urlVariable)));
    const std::string token = qgetenv(tokenVariable).toStdString();
    APIClient client(url, token, std::make_shared<NetworkTransport>());
    QuilmStore store(client, std::make_shared<FileSnapshotStorage>(argv[2]), QTimeZone::utc(),
                     false, systemClock);
    const int readyFd = std::atoi(argv[3]);
    const char ready = 'r';
    if (::write(readyFd, &ready, 1) != 1) {
        return 2;
    }
    ::close(readyFd);
    test::runTask(store.sync(), std::chrono::seconds(30));
    return store.syncState() == SyncState::idle() ? 0 : 4;
}

class CrashSafety : public ::testing::Test {
protected:
    // Starts this binary again in the given mode and returns its pid once it has signalled that
    // it runs.
    static pid_t startChild(std::string mode, std::string file) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return -1;
        }
        const std::string fdText = std::to_string(pipeFds[1]);
        std::string self = "/proc/self/exe";
        std::string fdArg = fdText;
        char* argv[] = {self.data(), mode.data(), file.data(), fdArg.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        pid_t pid = -1;
        const int error = ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        if (error != 0) {
            ::close(pipeFds[0]);
            ADD_FAILURE() << "posix_spawn: " << std::strerror(error);
            return -1;
        }
        char ready = 0;
        const ssize_t n = ::read(pipeFds[0], &ready, 1);
        ::close(pipeFds[0]);
        if (n != 1) {
            ADD_FAILURE() << "the child " << mode << " did not start";
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return -1;
        }
        return pid;
    }

    QTemporaryDir folder;
};

TEST_F(CrashSafety, KilledWhileSavingLeavesTheOldOrTheNewState) {
    ASSERT_TRUE(folder.isValid());
    const std::string file = folder.filePath("account.json").toStdString();
    FileSnapshotStorage storage(file);
    ASSERT_TRUE(storage.save(stateA()));

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // One save of these states takes a few milliseconds; kill anywhere in the first several.
    std::uniform_int_distribution<int> delayMicros(0, 25'000);

    constexpr int kills = 120;
    int sawA = 0;
    int sawB = 0;
    for (int round = 0; round < kills; ++round) {
        const pid_t child = startChild("--save-loop", file);
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the saving child ended by itself in round " << round << " with status " << status;

        auto loaded = storage.load();
        ASSERT_TRUE(loaded.has_value()) << "round " << round << ": " << loaded.error().message;
        ASSERT_TRUE(loaded->has_value()) << "round " << round << ": the snapshot file is gone";
        if (**loaded == stateA()) {
            ++sawA;
        } else if (**loaded == stateB()) {
            ++sawB;
        } else {
            FAIL() << "round " << round << ": the file holds neither state";
        }
    }
    // Both states turned up, so the kills really landed between and during saves.
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);
    int leftovers = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(folder.path().toStdString())) {
        ++leftovers;
    }
    std::printf("kills: %d, old/new state found: %d/%d, files in the folder: %d\n", kills, sawA,
                sawB, leftovers);
}

// An app killed while it pushes its outbox, again and again, with edits queued between the
// kills: after a last, complete sync the server holds every record exactly once, each with the
// title of its last rename, and the client equals the server. A write that reached the server
// but not the saved outbox is sent again, so retries must be harmless.
TEST_F(CrashSafety, AppKilledWhilePushingLosesNoWriteAndDuplicatesNone) {
    ASSERT_TRUE(folder.isValid());
    test::ServerProcess server;
    ASSERT_TRUE(server.start()) << server.error();
    const QUrl url = test::serverURL(server);
    auto transport = std::make_shared<NetworkTransport>();
    APIResult<SignedIn> signedIn = test::runTask(APIClient::enter(
        {"crash-" + makeID() + "@example.com", "long enough pw", true, "UTC", "crash test"}, url,
        transport));
    ASSERT_TRUE(signedIn) << signedIn.error().message();
    const APIClient client(url, signedIn->token, transport);
    ::setenv(urlVariable, server.baseURL().c_str(), 1);
    ::setenv(tokenVariable, signedIn->token.c_str(), 1);
    const std::string file = folder.filePath("snapshot.json").toStdString();
    auto storage = std::make_shared<FileSnapshotStorage>(file);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // A push of one round's writes takes about 100 ms here; kill anywhere in it.
    std::uniform_int_distribution<int> delayMicros(0, 100'000);

    std::map<std::string, std::string> titles; // every task created, with its last title
    constexpr int rounds = 40;
    int killed = 0;
    for (int round = 0; round < rounds; ++round) {
        {
            QuilmStore store(client, storage, QTimeZone::utc(), false, systemClock);
            int renamed = 0;
            for (auto& [id, title] : titles) {
                if (renamed++ == 4 || !store.tasks().contains(id))
                    break;
                title = "renamed in round " + std::to_string(round);
                TaskChanges rename;
                rename.title = title;
                store.updateTask(id, rename);
            }
            for (int i = 0; i < 5; ++i) {
                const std::string title = "task " + std::to_string(round) + "." + std::to_string(i);
                titles[store.addTask(TaskDraft(title)).id] = title;
            }
        }
        const pid_t child = startChild("--push-once", file);
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (WIFSIGNALED(status)) {
            ++killed;
        } else {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "the pushing child failed in round " << round << " with status " << status;
        }
    }

    QuilmStore store(client, storage, QTimeZone::utc(), false, systemClock);
    test::runTask(store.sync());
    ASSERT_EQ(store.syncState(), SyncState::idle());
    EXPECT_TRUE(store.outbox().empty());
    const SyncResponse full = test::serverFullPull(client);
    std::map<std::string, std::string> onServer;
    for (const QuilmTask& task : full.tasks) {
        EXPECT_TRUE(onServer.emplace(task.id, task.title).second) << "task " << task.id << " twice";
    }
    EXPECT_EQ(onServer.size(), titles.size());
    for (const auto& [id, title] : titles) {
        auto found = onServer.find(id);
        if (found == onServer.end())
            ADD_FAILURE() << "task " << id << " (\"" << title << "\") never reached the server";
        else
            EXPECT_EQ(found->second, title) << "task " << id << " lost its last rename";
    }
    EXPECT_TRUE(test::holdsRecordsOf(store, full));
    std::printf("rounds: %d, killed while pushing: %d\n", rounds, killed);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--save-loop") {
        return saveLoop(argv[2], std::atoi(argv[3]));
    }
    if (argc == 4 && std::string_view(argv[1]) == "--push-once") {
        return pushOnce(argc, argv);
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
