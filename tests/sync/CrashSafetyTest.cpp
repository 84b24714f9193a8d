// A process killed with SIGKILL while it saves snapshots must leave a file that loads and holds
// one of the two states it was switching between, never a torn or empty one.
//
// The test binary re-runs itself with --save-loop FILE: that child saves two distinct snapshots
// in turn, for ever, until the parent kills it at a random moment.

#include "Model/SnapshotStorage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

class CrashSafety : public ::testing::Test {
protected:
    // Starts the child and returns its pid once it has signalled that it runs.
    pid_t startChild(const std::string& file) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return -1;
        }
        const std::string fdText = std::to_string(pipeFds[1]);
        std::string self = "/proc/self/exe";
        std::string flag = "--save-loop";
        std::string fileArg = file;
        std::string fdArg = fdText;
        char* argv[] = {self.data(), flag.data(), fileArg.data(), fdArg.data(), nullptr};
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
            ADD_FAILURE() << "the saving child did not start";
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
        const pid_t child = startChild(file);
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

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--save-loop") {
        return saveLoop(argv[2], std::atoi(argv[3]));
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
