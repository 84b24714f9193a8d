/*
 * Exercises the two snapshot storages: FileSnapshotStorage, which keeps one JSON-encoded snapshot
 * per account under XDG_DATA_HOME's Quilm folder or at a given path, and MemorySnapshotStorage,
 * which keeps one in memory for all its holders. The fixture points XDG_DATA_HOME at a fresh
 * temporary folder for each test and restores the old value afterwards, so forAccount,
 * lastSavedAccount and eraseAll only touch that folder. Checks look at the disk itself through the
 * helpers: exact file bytes and sorted folder listings. Failures are caused with real limits (an
 * immutable or read-only folder, a file-size rlimit, an unencodable infinity), and each such test
 * checks that the earlier file and any unrelated files stay as they were.
 */
#include "Model/SnapshotStorage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <malloc.h>
#include <optional>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace quilm;
namespace fs = std::filesystem;

namespace {

// Reads the file byte for byte, so it can be compared exactly with encodeJSON's output.
std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Binary mode avoids newline translation; the temporary stream closes at the end of the statement,
// so the file is complete before the next line runs.
void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The result depends only on (tasks, rev), so two calls with the same arguments compare equal; the
// multithreaded test relies on this to rebuild the expected value from what it loaded. Quotes and
// non-ASCII letters in titles exercise escaping, and positions such as 1024.5 for i = 1 are
// non-integer doubles.
Snapshot sample(int tasks, std::int64_t rev = 9) {
    Snapshot snapshot;
    snapshot.rev = rev;
    for (int i = 0; i < tasks; ++i) {
        QuilmTask task;
        task.id = "t" + std::to_string(i);
        task.title = "Task " + std::to_string(i) + " with \"quotes\" and ünïcode";
        task.tags = {"home", "work"};
        task.checklist = {{"c", "step", i % 2 == 0}};
        task.position = i * 1024.5;
        snapshot.tasks.push_back(task);
    }
    snapshot.outbox.push_back(
        {"w1", "DELETE", "/v1/tasks/t0", std::nullopt, EntityRef(EntityKind::task, "t0")});
    return snapshot;
}

// File names only, hidden ones included, sorted so listings compare with a fixed vector.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Sets or clears the immutable flag of a folder: not even root may then create files in it.
bool setImmutable(const std::string& folder, bool on) {
    // The flags are read first and only the immutable bit is changed, so the folder's other
    // attributes stay. Returns false when the filesystem lacks these ioctls or the process may not
    // set the flag.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

class FileStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the temporary folder no test here has anywhere to write.
        ASSERT_TRUE(folder.isValid());
        // The "data" folder does not exist yet, so the first test can check that forAccount makes
        // it.
        dataHome = folder.filePath("data").toStdString();
        // Saved so TearDown can restore the variable for later tests in the same process.
        savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome));
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", savedDataHome); }

    // A path in the temporary folder but outside the data home, for storages built from an
    // explicit path.
    std::string path(const std::string& name) const {
        return folder.filePath(QString::fromStdString(name)).toStdString();
    }

    QTemporaryDir folder;
    std::string dataHome;
    QByteArray savedDataHome;
};

} // namespace

TEST_F(FileStorageTest, NewAccountLoadsNothingThenSavesIntoItsOwnFolder) {
    auto storage = FileSnapshotStorage::forAccount("example.com-u1").value();
    // forAccount turns the account name into <data home>/Quilm/<name>.json.
    EXPECT_EQ(storage.path(), dataHome + "/Quilm/example.com-u1.json");
    EXPECT_TRUE(fs::exists(dataHome));             // the data home is made when missing
    EXPECT_FALSE(fs::exists(dataHome + "/Quilm")); // but not the folder of our own
    // A missing snapshot file is a successful load of nothing, not an error.
    EXPECT_EQ(storage.load().value(), std::nullopt);

    ASSERT_TRUE(storage.save(sample(3)));
    EXPECT_EQ(storage.load().value(), sample(3));
    // The file holds exactly encodeJSON's output, nothing added.
    EXPECT_EQ(contentOf(storage.path()), encodeJSON(sample(3)).value());

    // A second save replaces the whole content, and no temporary file stays behind.
    ASSERT_TRUE(storage.save(sample(1, 10)));
    EXPECT_EQ(contentOf(storage.path()), encodeJSON(sample(1, 10)).value());
    // A fresh storage on the same path reads the second save, so it is on disk and not only held
    // by the first object.
    EXPECT_EQ(FileSnapshotStorage(storage.path()).load().value(), sample(1, 10));
    EXPECT_EQ(filesIn(dataHome + "/Quilm"), std::vector<std::string>{"example.com-u1.json"});
}

// The app's start guesses the signed-in account from it before the keychain answers.
TEST_F(FileStorageTest, TheLastSavedAccountIsTheNewestSnapshotOfTheFolder) {
    // No Quilm folder exists yet.
    EXPECT_EQ(FileSnapshotStorage::lastSavedAccount(), std::nullopt);
    auto older = FileSnapshotStorage::forAccount("older").value();
    auto newer = FileSnapshotStorage::forAccount("newer").value();
    // Saving newer first, then setting the times by hand, makes the answer depend on modification
    // time and not on save order.
    ASSERT_TRUE(newer.save(sample(1)));
    ASSERT_TRUE(older.save(sample(1)));
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(older.path(), now - std::chrono::hours(2));
    fs::last_write_time(newer.path(), now - std::chrono::hours(1));
    // Neither a copy kept aside, a temporary nor a folder is an account's snapshot, however new.
    const std::string inFolder = fs::path(newer.path()).parent_path().string() + "/";
    // Each of these entries gets the current time when written, newer than both snapshots, so
    // picking any of them would change the answer.
    write(inFolder + "older.json.damaged-20250304T050607Z", "{");
    write(inFolder + ".older.json.a1B2c3.tmp", "{");
    fs::create_directory(inFolder + "folder.json");
    EXPECT_EQ(FileSnapshotStorage::lastSavedAccount(), "newer");
}

TEST_F(FileStorageTest, EraseTwiceSucceedsAndKeepsOtherAccounts) {
    auto first = FileSnapshotStorage::forAccount("a").value();
    auto second = FileSnapshotStorage::forAccount("b").value();
    ASSERT_TRUE(first.save(sample(1)));
    ASSERT_TRUE(second.save(sample(2)));
    EXPECT_TRUE(first.erase());
    // Erasing a file that is already gone still succeeds.
    EXPECT_TRUE(first.erase());
    EXPECT_EQ(first.load().value(), std::nullopt);
    EXPECT_EQ(second.load().value(), sample(2));
    // erase removes only the account's file and keeps the shared folder.
    EXPECT_TRUE(fs::exists(dataHome + "/Quilm"));

    EXPECT_TRUE(FileSnapshotStorage::eraseAll());
    EXPECT_FALSE(fs::exists(dataHome + "/Quilm"));
    // The second storage's file went with the folder; its load reports nothing rather than an
    // error.
    EXPECT_EQ(second.load().value(), std::nullopt);
    // eraseAll with no folder left also succeeds.
    EXPECT_TRUE(FileSnapshotStorage::eraseAll());
}

TEST_F(FileStorageTest, NamesThatWouldLeaveTheFolderAreRefused) {
    // Each refused name is empty, a dot name, or contains a slash.
    for (const char* name : {"", ".", "..", "../x", "a/b", "/etc/passwd"}) {
        EXPECT_FALSE(FileSnapshotStorage::forAccount(name)) << name;
    }
    // A name that merely starts with two dots stays in the folder, so it is allowed.
    EXPECT_TRUE(FileSnapshotStorage::forAccount("..a"));
}

TEST_F(FileStorageTest, UndecodableFileIsAnErrorAndLeftUntouched) {
    const std::string file = path("account.json");
    // Each text below fails to load for a different reason: empty, not JSON, JSON missing keys, a
    // file cut after 100 bytes, raw bytes that are not valid text.
    FileSnapshotStorage storage(file);
    for (const std::string& text :
         {std::string(), std::string("not json"), std::string(R"({"rev":0})"),
          encodeJSON(sample(2)).value().substr(0, 100), std::string("\xff\xfe\x00", 3)}) {
        write(file, text);
        const auto loaded = storage.load();
        ASSERT_FALSE(loaded) << text;
        // The error names the file, and the following check shows load neither moves nor rewrites
        // it.
        EXPECT_NE(loaded.error().message.find(file), std::string::npos) << loaded.error().message;
        EXPECT_EQ(contentOf(file), text);
    }
    write(file, R"({"rev":0})");
    // The decoder's own message about the missing key is kept inside the storage's error.
    EXPECT_NE(storage.load().error().message.find("needsFullSync: missing"), std::string::npos);
}

TEST_F(FileStorageTest, ReadingAFolderInsteadOfAFileIsAnError) {
    fs::create_directories(path("folder.json"));
    // A folder at the path is an error, not a snapshot that was never saved.
    EXPECT_FALSE(FileSnapshotStorage(path("folder.json")).load());
}

TEST_F(FileStorageTest, SaveCreatesMissingParentFolders) {
    FileSnapshotStorage storage(path("a/b/c/account.json"));
    // save makes a/b/c before writing.
    ASSERT_TRUE(storage.save(sample(1)));
    EXPECT_EQ(storage.load().value(), sample(1));
}

TEST_F(FileStorageTest, SaveIntoAFolderThatCannotBeMadeFails) {
    write(path("plain-file"), "x");
    // plain-file is a regular file, so no folder can be made beneath it.
    FileSnapshotStorage storage(path("plain-file/sub/account.json"));
    const auto saved = storage.save(sample(1));
    ASSERT_FALSE(saved);
    EXPECT_FALSE(saved.error().message.empty());
}

TEST_F(FileStorageTest, SaveThatCannotWriteLeavesTheOldFileIntact) {
    const std::string sub = path("locked");
    fs::create_directories(sub);
    FileSnapshotStorage storage(sub + "/account.json");
    ASSERT_TRUE(storage.save(sample(2)));
    const std::string before = contentOf(storage.path());

    // An immutable folder refuses new files even to root; without the right to set the flag,
    // a folder without write permission does the same for anyone else.
    const bool immutable = setImmutable(sub, true);
    if (!immutable) {
        // Root ignores permission bits, so without the immutable flag the folder cannot be made to
        // refuse writes.
        if (::geteuid() == 0) {
            GTEST_SKIP() << "cannot make a folder unwritable for root here";
        }
        // Read and execute only: the file can still be read, but no file in the folder can be
        // created or removed.
        fs::permissions(sub, fs::perms::owner_read | fs::perms::owner_exec);
    }
    // Both calls run while the folder is locked; their results are checked after it is unlocked.
    const auto saved = storage.save(sample(5));
    const auto erased = storage.erase();
    // Unlocking before any ASSERT can return early keeps QTemporaryDir able to delete the folder.
    if (immutable) {
        setImmutable(sub, false);
    } else {
        fs::permissions(sub, fs::perms::owner_all);
    }
    ASSERT_FALSE(saved);
    // The save error names the folder it could not write into.
    EXPECT_NE(saved.error().message.find(sub), std::string::npos) << saved.error().message;
    EXPECT_FALSE(erased); // a failed erase leaves the file behind
    EXPECT_EQ(contentOf(storage.path()), before);
    // No temporary file was left beside the snapshot.
    EXPECT_EQ(filesIn(sub), std::vector<std::string>{"account.json"});
}

TEST_F(FileStorageTest, SaveThatFailsHalfwayThroughLeavesTheOldFileIntact) {
    FileSnapshotStorage storage(path("account.json"));
    ASSERT_TRUE(storage.save(sample(1)));
    const std::string before = contentOf(storage.path());

    // A file-size limit below the new snapshot's size: the write fails in the middle, as on a
    // full disk.
    const Snapshot big = sample(20000);
    // Over 1,000,000 bytes against a 600,000-byte limit guarantees the write crosses the limit
    // partway through.
    ASSERT_GT(encodeJSON(big).value().size(), 1'000'000u);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignored, the
    // write fails with EFBIG, whose message is "File too large".
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 600'000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const auto result = storage.save(big);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message.find("File too large"), std::string::npos)
        << result.error().message;
    EXPECT_EQ(contentOf(storage.path()), before);
    // Neither the old file changed nor a partly written temporary stayed.
    EXPECT_EQ(filesIn(folder.path().toStdString()), std::vector<std::string>{"account.json"});
    // The storage is still fine for the next save.
    ASSERT_TRUE(storage.save(big));
    EXPECT_EQ(storage.load().value(), big);
}

TEST_F(FileStorageTest, SnapshotThatCannotBeEncodedLeavesTheOldFileIntact) {
    FileSnapshotStorage storage(path("account.json"));
    ASSERT_TRUE(storage.save(sample(1)));
    Snapshot bad = sample(3);
    // JSON has no literal for infinity, so encoding fails.
    bad.tasks[2].position = std::numeric_limits<double>::infinity();
    ASSERT_FALSE(storage.save(bad));
    EXPECT_EQ(storage.load().value(), sample(1));
    // The failed save wrote nothing to the folder.
    EXPECT_EQ(filesIn(folder.path().toStdString()), std::vector<std::string>{"account.json"});
}

TEST(MemoryStorage, StartsEmptyAndIsSharedByItsHolders) {
    const std::shared_ptr<MemorySnapshotStorage> storage = MemorySnapshotStorage::make();
    // Both pointers share one object, so a save through one is seen by a load through the other.
    const std::shared_ptr<SnapshotStorage> other = storage;
    EXPECT_EQ(storage->load().value(), std::nullopt);
    ASSERT_TRUE(other->save(sample(2)));
    EXPECT_EQ(storage->load().value(), sample(2));
    ASSERT_TRUE(storage->erase());
    EXPECT_EQ(other->load().value(), std::nullopt);
    // The constructor can start the storage with a snapshot.
    EXPECT_EQ(MemorySnapshotStorage(sample(1)).load().value(), sample(1));
}

TEST(MemoryStorage, CanBeUsedFromManyThreads) {
    const auto storage = MemorySnapshotStorage::make();
    std::vector<std::thread> threads;
    // Four threads of 200 rounds each save, load, and erase on rounds 0, 50, 100 and 150.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&storage, t] {
            for (int i = 0; i < 200; ++i) {
                ASSERT_TRUE(storage->save(sample(t, i)));
                // Nothing (another thread erased it) or one whole snapshot that some thread saved.
                if (const auto loaded = storage->load().value()) {
                    // Thread t saves snapshots with t tasks and rev i, so a loaded snapshot must
                    // equal sample(its task count, its rev); a mix of two saves would fail this
                    // comparison.
                    ASSERT_EQ(*loaded, sample(static_cast<int>(loaded->tasks.size()), loaded->rev));
                }
                if (i % 50 == 0) {
                    ASSERT_TRUE(storage->erase());
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
}

TEST_F(FileStorageTest, ReplacingABigFileLeavesNothingBehind) {
    FileSnapshotStorage storage(path("account.json"));
    const Snapshot big = sample(20000);
    ASSERT_TRUE(storage.save(big));
    // A hidden name left over by a crash in the middle of an earlier save.
    write(path(".account.json.old"), "stale");
    Snapshot bigger = big;
    bigger.rev = 10;
    ASSERT_TRUE(storage.save(bigger));
    EXPECT_EQ(storage.load().value(), bigger);
    ASSERT_TRUE(storage.save(big));
    EXPECT_EQ(storage.load().value(), big);
    // The listing is taken only after waitForRemovals returns, once removals the saves started
    // have finished.
    FileSnapshotStorage::waitForRemovals();
    EXPECT_EQ(filesIn(folder.path().toStdString()), std::vector<std::string>{"account.json"});

    // erase removes the same kind of leftover together with the snapshot, leaving the folder
    // empty.
    write(path(".account.json.old"), "stale");
    ASSERT_TRUE(storage.erase());
    EXPECT_TRUE(filesIn(folder.path().toStdString()).empty());
}

// The parse of a snapshot takes several times the file's size; a loaded snapshot keeps only
// its records, so that the store made from them (on the loading thread, at the app's start) can
// use that memory again.
TEST_F(FileStorageTest, ALoadKeepsNoParseBuffersBehind) {
    FileSnapshotStorage storage(path("account.json"));
    ASSERT_TRUE(storage.save(sample(5000)));
    const auto fileSize = static_cast<std::size_t>(fs::file_size(path("account.json")));
    // mallinfo2 counts bytes in use from malloc's arenas (uordblks) and from separately mapped
    // blocks (hblkhd); their sum is the heap in use.
    const auto heldBytes = [] {
        const struct mallinfo2 heap = mallinfo2();
        return heap.uordblks + heap.hblkhd;
    };
    // On a thread of its own: a thread's parser lives as long as the thread.
    std::size_t held = 0;
    std::optional<Snapshot> loaded;
    std::thread([&] {
        FileSnapshotStorage reader(path("account.json"));
        const std::size_t before = heldBytes();
        loaded = reader.load().value();
        // The difference includes the loaded snapshot, which stays alive in loaded, and anything
        // the load did not free.
        held = heldBytes() - before;
    }).join();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->tasks.size(), 5000u);
    // The records and the reader's text: a few times the file. The parse alone is over ten.
    EXPECT_LT(held, fileSize * 6) << "file " << fileSize << " bytes";
}

// An unreadable file kept aside holds the account's data like the snapshot itself: loading
// leaves it for the person to recover, erasing (signing out) takes it away.
TEST_F(FileStorageTest, EraseRemovesTheUnreadableCopiesKeptAsideAndOnlyThose) {
    FileSnapshotStorage storage(path("account.json"));
    write(path("account.json"), "{\"rev\": 3, \"tasks\": [");
    ASSERT_FALSE(storage.load());
    // setAside returns an expected bool; the test needs both success and true, after which the
    // file moves to a name ending in .damaged- and the given suffix.
    const auto kept = storage.setAside("20250304T050607Z");
    ASSERT_TRUE(kept && *kept);
    write(path("account.json"), "{\"rev");
    // The same suffix a second time yields a "-2" name instead of overwriting the first copy.
    ASSERT_TRUE(storage.setAside("20250304T050607Z"));
    ASSERT_TRUE(storage.save(sample(2)));
    // Names close to ours: no suffix, an empty suffix, another account's copy, and a different
    // file whose name ends like ours.
    const std::vector<std::string> others = {"account.json.damaged", "account.json.damaged-",
                                             "other.json.damaged-20250304T050607Z",
                                             "my account.json.damaged-1"};
    for (const std::string& name : others)
        write(path(name), "not ours to remove");
    std::vector<std::string> all = others;
    all.insert(all.end(), {"account.json", "account.json.damaged-20250304T050607Z",
                           "account.json.damaged-20250304T050607Z-2"});
    std::sort(all.begin(), all.end());

    // Loading keeps the set-aside copies; only erase removes them.
    EXPECT_EQ(storage.load().value(), sample(2));
    EXPECT_EQ(filesIn(folder.path().toStdString()), all);

    // erase removes the snapshot and both copies, and none of the look-alikes.
    ASSERT_TRUE(storage.erase());
    std::vector<std::string> left = others;
    std::sort(left.begin(), left.end());
    EXPECT_EQ(filesIn(folder.path().toStdString()), left);
}

TEST_F(FileStorageTest, LoadAndEraseRemoveTemporariesOfInterruptedSaves) {
    FileSnapshotStorage storage(path("account.json"));
    ASSERT_TRUE(storage.save(sample(2)));
    // What a process killed in the middle of two saves leaves behind, beside another account's
    // and beside the user's own files whose names look alike.
    write(path(".account.json.a1B2c3.tmp"), "{\"partial");
    write(path(".account.json.Zz9Yy8.tmp"), "");
    write(path(".other.json.a1B2c3.tmp"), "{\"partial");
    // Look-alikes the user may own: another suffix, a hyphen among the six characters, a trailing
    // tilde, a different extension.
    const std::vector<std::string> users = {".account.json.backup", ".account.json.a1-2c3.tmp",
                                            ".account.json.a1B2c3.tmp~", "account.json.notes"};
    for (const std::string& name : users)
        write(path(name), "not ours to remove");

    auto expected = [&](std::vector<std::string> ours) {
        ours.insert(ours.end(), users.begin(), users.end());
        std::sort(ours.begin(), ours.end());
        return ours;
    };
    // The load removed both of this account's temporaries and kept the other account's and the
    // user's files.
    EXPECT_EQ(storage.load().value(), sample(2));
    EXPECT_EQ(filesIn(folder.path().toStdString()),
              expected({".other.json.a1B2c3.tmp", "account.json"}));

    // A temporary made after the load, so only erase can remove it.
    write(path(".account.json.q7W8e9.tmp"), "{");
    ASSERT_TRUE(storage.erase());
    EXPECT_EQ(filesIn(folder.path().toStdString()), expected({".other.json.a1B2c3.tmp"}));
}
