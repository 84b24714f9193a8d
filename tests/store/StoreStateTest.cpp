// Opening a store on its snapshot, saving after every write, today's day, erasing.

#include "StoreFixture.h"

#include "LogCapture.h"
#include "ScriptedTransport.h"

#include "Model/SnapshotStorage.h"
#include "Model/Wire.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>

namespace quilm::test {
namespace {

// Logging category that LogCapture listens to in these tests.
constexpr const char* category = "app.quilm.kit.store";

// Sorted ids, for comparing task sets regardless of their order.
std::vector<std::string> sortedIDs(const std::vector<QuilmTask>& tasks) {
    std::vector<std::string> ids;
    for (const QuilmTask& task : tasks)
        ids.push_back(task.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A queued DELETE of one task's record path, tied to that task entity.
PendingWrite deleteWrite(std::string id, std::string taskID) {
    return PendingWrite{std::move(id), "DELETE", paths::record(EntityKind::task, taskID),
                        std::nullopt, EntityRef(EntityKind::task, taskID)};
}

// Task id "a" appears twice and there are three outbox writes whose ids are out of order (w3, w1,
// w2).
TEST_F(StoreTest, OpensOnTheSavedSnapshot) {
    Snapshot snapshot;
    snapshot.rev = 42;
    snapshot.needsFullSync = true;
    QuilmTask first = makeTask("a", 1);
    QuilmTask second = makeTask("a", 2);
    second.title = "later";
    snapshot.tasks = {first, makeTask("b", 3), second};
    snapshot.projects = {makeProject("p")};
    snapshot.outbox = {deleteWrite("w3", "a"), deleteWrite("w1", "b"), deleteWrite("w2", "a")};
    seed(snapshot);

    QuilmStore& s = open();
    EXPECT_EQ(s.rev(), 42);
    EXPECT_TRUE(s.needsFullSync());
    ASSERT_EQ(s.tasks().size(), 2u);
    // Of two tasks with one id, the later one of the list wins.
    EXPECT_EQ(task("a").title, "later");
    EXPECT_EQ(task("a").position, 2);
    EXPECT_EQ(s.projects().size(), 1u);
    // Unsent writes keep their order, so they go out after a restart as they were queued.
    EXPECT_EQ(s.outbox(), snapshot.outbox);
    // Sync state and last sync time are not restored from the snapshot: the store opens idle,
    // never synced.
    EXPECT_EQ(s.syncState(), SyncState::idle());
    EXPECT_FALSE(s.lastSyncedAt());
}

// A missing snapshot is not an error: nothing is logged.
TEST_F(StoreTest, NoSavedSnapshotGivesAnEmptyStore) {
    LogCapture log(category);
    QuilmStore& s = open();
    EXPECT_TRUE(s.tasks().empty());
    EXPECT_TRUE(s.outbox().empty());
    EXPECT_EQ(s.rev(), 0);
    EXPECT_FALSE(s.needsFullSync());
    EXPECT_TRUE(log.lines().empty());
}

// On a failed load the seeded rev and tasks are dropped. The store starts from rev 0 and asks for
// a full pull, logging one critical line.
TEST_F(StoreTest, UnreadableSnapshotLogsAndAsksForAFullPull) {
    Snapshot snapshot;
    snapshot.rev = 9;
    snapshot.tasks = {makeTask("a")};
    seed(snapshot);
    storage->failLoad = true;
    LogCapture log(category);

    QuilmStore& s = open();
    EXPECT_TRUE(s.tasks().empty());
    EXPECT_EQ(s.rev(), 0);
    EXPECT_TRUE(s.needsFullSync());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0],
              (LogCapture::Line{QtCriticalMsg,
                                "Could not read the local cache: The file could not be read."}));
}

TEST_F(StoreTest, TodayAndTimestampsComeFromTheClock) {
    // 05:06:07.089 UTC is still the evening before in Chicago.
    zone = QTimeZone("America/Chicago");
    // 05:06 UTC minus Chicago's six hours is 23:06 on 2025-03-03.
    QuilmStore& s = open();
    EXPECT_EQ(s.today(), Day("2025-03-03"));

    QuilmTask created = s.addTask(TaskDraft("x"));
    // Stamps are UTC whatever the store's zone.
    EXPECT_EQ(created.createdAt, "2025-03-04T05:06:07.089Z");
    EXPECT_EQ(created.updatedAt, "2025-03-04T05:06:07.089Z");
    // The new task's position is the clock in ms since the epoch: 2025-03-04 is day 20151, 20151 *
    // 86400 + 18367 s = 1741064767 s, plus 089 ms.
    EXPECT_EQ(created.position, 1741064767089.0);
}

TEST_F(StoreTest, RefreshTodayNotifiesOnlyWhenTheDayChanges) {
    zone = QTimeZone("America/Chicago");
    // 05:50 UTC is 23:50 in Chicago. +5 min gives 23:55, the same day, so no signal. +10 more
    // gives 00:05 on 03-04, so one signal. The second refresh on the same day adds none.
    clock.set(QDateTime(QDate(2025, 3, 4), QTime(5, 50), Qt::UTC)); // 23:50 in Chicago
    QuilmStore& s = open();
    QSignalSpy spy(&s, &QuilmStore::todayChanged);

    clock.advanceMs(5 * 60 * 1000);
    s.refreshToday();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(s.today(), Day("2025-03-03"));

    clock.advanceMs(10 * 60 * 1000); // past midnight in Chicago
    s.refreshToday();
    s.refreshToday();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(s.today(), Day("2025-03-04"));
}

// The saved snapshot carries the seeded rev and full-sync flag, both tasks, "a" as trashed in
// memory, the untouched projects, and the single queued write. Each test calls flush before
// inspecting storage.
TEST_F(StoreTest, EveryWriteIsSavedWithTheStateItChanged) {
    Snapshot snapshot;
    snapshot.rev = 7;
    snapshot.needsFullSync = true;
    snapshot.tasks = {makeTask("a"), makeTask("b")};
    snapshot.projects = {makeProject("p")};
    seed(snapshot);
    QuilmStore& s = open();

    s.trashTask("a");
    s.flush();
    ASSERT_TRUE(storage->stored());
    const Snapshot& saved = *storage->stored();
    EXPECT_EQ(saved.rev, 7);
    EXPECT_TRUE(saved.needsFullSync);
    EXPECT_EQ(sortedIDs(saved.tasks), (std::vector<std::string>{"a", "b"}));
    auto trashed = std::find_if(saved.tasks.begin(), saved.tasks.end(),
                                [](const QuilmTask& t) { return t.id == "a"; });
    EXPECT_EQ(*trashed, task("a"));
    EXPECT_EQ(saved.projects, snapshot.projects);
    EXPECT_EQ(saved.outbox, s.outbox());
    EXPECT_EQ(saved.outbox.size(), 1u);
}

// The change stays in memory and in the outbox. lastSaveFailed turns on with one signal and one
// log line. The next successful save writes both tasks and turns the flag off, which is the second
// signal, without logging.
TEST_F(StoreTest, AFailedSaveKeepsTheChangeAndTheNextSaveWritesEverything) {
    QuilmStore& s = open();
    LogCapture log(category);
    storage->failSave = true;

    QSignalSpy failedSpy(&s, &QuilmStore::lastSaveFailedChanged);
    QuilmTask first = s.addTask(TaskDraft("first"));
    s.flush();
    EXPECT_EQ(s.tasks().size(), 1u);
    EXPECT_EQ(s.outbox().size(), 1u);
    EXPECT_FALSE(storage->stored());
    EXPECT_TRUE(s.lastSaveFailed());
    EXPECT_EQ(failedSpy.count(), 1);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0],
              (LogCapture::Line{QtCriticalMsg, "Could not save the local cache: No space left on "
                                               "device."}));

    storage->failSave = false;
    QuilmTask second = s.addTask(TaskDraft("second"));
    s.flush();
    EXPECT_FALSE(s.lastSaveFailed());
    EXPECT_EQ(failedSpy.count(), 2);
    ASSERT_TRUE(storage->stored());
    EXPECT_EQ(sortedIDs(storage->stored()->tasks), sortedIDs({first, second}));
    EXPECT_EQ(storage->stored()->outbox, s.outbox());
    EXPECT_EQ(s.outbox().size(), 2u);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(StoreTest, ADiskThatFillsUpLosesNothingInMemory) {
    QuilmStore& s = open();
    LogCapture log(category);
    // Only the first save succeeds: three adds give three save calls and two failures. The stored
    // snapshot therefore holds one task, while memory holds three.
    storage->saveLimit = 1;

    for (const char* title : {"one", "two", "three"}) {
        s.addTask(TaskDraft(title));
        s.flush();
    }
    EXPECT_EQ(storage->saveCalls(), 3u);
    EXPECT_TRUE(s.lastSaveFailed());
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(storage->stored()->tasks.size(), 1u);
    EXPECT_EQ(s.tasks().size(), 3u);
    EXPECT_EQ(s.outbox().size(), 3u);

    storage->saveLimit.reset();
    // The first queued write's task is trashed only to trigger another save. With the limit gone,
    // that save holds all three tasks and the whole outbox.
    s.trashTask(s.outbox().front().entity.id);
    s.flush();
    EXPECT_FALSE(s.lastSaveFailed());
    EXPECT_EQ(storage->stored()->tasks.size(), 3u);
    EXPECT_EQ(storage->stored()->outbox, s.outbox());
}

TEST_F(StoreTest, EraseEmptiesTheStoreAndItsSnapshot) {
    Snapshot snapshot;
    snapshot.rev = 5;
    snapshot.needsFullSync = true;
    snapshot.tasks = {makeTask("a")};
    snapshot.projects = {makeProject("p")};
    snapshot.outbox = {deleteWrite("w", "a")};
    seed(snapshot);
    QuilmStore& s = open();
    s.addArea("Home");
    s.addHeading("Soon", "p");
    QSignalSpy tasksSpy(&s, &QuilmStore::tasksChanged);
    QSignalSpy syncSpy(&s, &QuilmStore::syncStateChanged);

    // Everything is cleared and a full pull is requested, with one tasksChanged. The sync state
    // was already idle, so syncStateChanged stays silent. The stored snapshot is removed.
    s.eraseLocalData();
    EXPECT_TRUE(s.tasks().empty());
    EXPECT_TRUE(s.projects().empty());
    EXPECT_TRUE(s.areas().empty());
    EXPECT_TRUE(s.headings().empty());
    EXPECT_TRUE(s.outbox().empty());
    EXPECT_EQ(s.rev(), 0);
    EXPECT_TRUE(s.needsFullSync());
    EXPECT_EQ(s.syncState(), SyncState::idle());
    EXPECT_EQ(tasksSpy.count(), 1);
    EXPECT_EQ(syncSpy.count(), 0);
    EXPECT_FALSE(storage->stored());

    // Erasing again changes nothing and tells no one.
    s.eraseLocalData();
    EXPECT_EQ(tasksSpy.count(), 1);
}

// A failed erase is logged once as critical.
TEST_F(StoreTest, AFailedEraseIsLogged) {
    seed(Snapshot{});
    QuilmStore& s = open();
    storage->failErase = true;
    LogCapture log(category);
    s.eraseLocalData();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0],
              (LogCapture::Line{QtCriticalMsg, "Could not erase the local cache: Permission "
                                               "denied."}));
}

TEST_F(StoreTest, StoringARecordAlwaysNotifies) {
    // Seeds one task "a" and otherwise empty state.
    seed(Snapshot{0, false, {makeTask("a")}, {}, {}, {}, {}});
    QuilmStore& s = open();
    QSignalSpy tasksSpy(&s, &QuilmStore::tasksChanged);
    QSignalSpy outboxSpy(&s, &QuilmStore::outboxChanged);

    TaskChanges rename;
    rename.title = "new";
    s.updateTask("a", rename);
    EXPECT_EQ(tasksSpy.count(), 1);
    EXPECT_EQ(outboxSpy.count(), 1);

    // A change that changes nothing stores, queues and saves nothing.
    s.flush();
    const std::size_t saves = storage->saveCalls();
    // The same rename again, and a rename of an unknown id, each change nothing. No signal fires
    // and no save happens.
    s.updateTask("a", rename);
    s.updateTask("unknown", rename);
    s.flush();
    EXPECT_EQ(tasksSpy.count(), 1);
    EXPECT_EQ(outboxSpy.count(), 1);
    EXPECT_EQ(storage->saveCalls(), saves);
}

TEST_F(StoreTest, WithoutAutoSyncAWriteIsQueuedAndSaved) {
    // false turns off automatic sync. processEvents runs anything the write may have queued, yet
    // the store remains idle with the write still in the outbox.
    QuilmStore& s = open(false);
    s.addTask(TaskDraft("x"));
    QCoreApplication::processEvents();
    s.flush();
    EXPECT_EQ(s.outbox().size(), 1u);
    EXPECT_EQ(storage->saveCalls(), 1u);
    EXPECT_FALSE(s.isSyncing());
    EXPECT_EQ(s.syncState(), SyncState::idle());
}

TEST_F(StoreTest, AStoreDroppedRightAfterAnEditStartsNoSync) {
    auto transport = std::make_shared<ScriptedTransport>();
    // Automatic sync is on and a scripted transport records any request made.
    store = std::make_unique<QuilmStore>(APIClient(QUrl("http://quilm.test"), "secret", transport),
                                         storage, zone, true, clock.clock());
    store->addTask(TaskDraft("x"));
    store.reset();
    // The sync start that the edit queued must not reach the dropped store.
    QCoreApplication::processEvents();
    EXPECT_TRUE(transport->requests().empty());
}

// Keeps the text of the last save as written.
class TextStorage final : public SnapshotStorage {
public:
    // Nothing to load, so the store starts empty.
    std::expected<std::optional<Snapshot>, StorageError> load() override { return std::nullopt; }
    // Keeps the snapshot encoded by encodeJSON.
    std::expected<void, StorageError> save(const Snapshot& snapshot) override {
        text = *encodeJSON(snapshot);
        return {};
    }
    std::expected<void, StorageError> erase() override { return {}; }
    // Keeps the text produced when the store writes itself into a JSONWriter.
    std::expected<void, StorageError> saveWritten(const SnapshotWriter& write) override {
        JSONWriter writer;
        write(writer);
        text = writer.take();
        return {};
    }
    std::string text;
};

// Whether the store saves through save or saveWritten, the text must equal encodeJSON of the same
// state built as a Snapshot. The state includes records of every kind, a trashed project and
// queued writes.
TEST_F(StoreTest, TheSavedTextIsTheSnapshotsOwnForm) {
    auto text = std::make_shared<TextStorage>();
    store = std::make_unique<QuilmStore>(offlineClient(), text, zone, false, clock.clock());
    QuilmStore& s = *store;
    Project project = s.addProject("P", std::nullopt);
    s.addArea("A");
    s.addHeading("H", project.id);
    TaskDraft draft("T");
    draft.tags = {"x"};
    draft.checklist = {"step"};
    draft.projectId = project.id;
    s.addTask(draft);
    s.trashProject(project.id);
    s.flush();

    // The same state built as a Snapshot, its lists in the maps' order.
    Snapshot expected;
    expected.rev = s.rev();
    expected.needsFullSync = s.needsFullSync();
    for (const auto& [id, record] : s.tasks())
        expected.tasks.push_back(record);
    for (const auto& [id, record] : s.projects())
        expected.projects.push_back(record);
    for (const auto& [id, record] : s.areas())
        expected.areas.push_back(record);
    for (const auto& [id, record] : s.headings())
        expected.headings.push_back(record);
    expected.outbox = s.outbox();
    EXPECT_EQ(text->text, *encodeJSON(expected));
}

// The same faults on a real snapshot file.
class StoreOnFile : public StoreTest {
protected:
    // Replaces the store with one on a real file at path, with an offline client and automatic
    // sync off.
    QuilmStore& openOn(const QString& path) {
        file = std::make_shared<FileSnapshotStorage>(path.toStdString());
        store = std::make_unique<QuilmStore>(offlineClient(), file, zone, false, clock.clock());
        return *store;
    }

    // Reads the file through a fresh storage object. A load error and a missing file both come
    // back as nullopt.
    static std::optional<Snapshot> readBack(const QString& path) {
        auto loaded = FileSnapshotStorage(path.toStdString()).load();
        return loaded ? *loaded : std::nullopt;
    }

    // The temporary folder and everything in it are removed when the test ends.
    QTemporaryDir folder;
    std::shared_ptr<FileSnapshotStorage> file;
};

// rfind from position 0 only matches a prefix.
bool startsWith(const std::string& text, std::string_view prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The damaged file may hold edits the server never got: it is kept beside the new one.
TEST_F(StoreOnFile, ADamagedFileIsMovedAsideAndTheEmptyStoreSavesAfresh) {
    const QString path = folder.filePath("account.json");
    // Truncated JSON that cannot be parsed.
    const QByteArray damagedText = "{\"rev\": 3, \"tasks\": [";
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(damagedText);
    damaged.close();
    // A copy found damaged earlier in the same second keeps its name.
    const QString keptAt = path + ".damaged-20250304T050607Z";
    QFile earlier(keptAt);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    LogCapture log(category);

    QuilmStore& s = openOn(path);
    EXPECT_TRUE(s.tasks().empty());
    EXPECT_TRUE(s.needsFullSync());
    EXPECT_FALSE(s.lastSaveFailed());
    // One critical line for the failed read, then one warning naming where the file went.
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0].type, QtCriticalMsg);
    EXPECT_TRUE(startsWith(log.lines()[0].message, "Could not read the local cache: "))
        << log.lines()[0].message;
    EXPECT_EQ(log.lines()[1],
              (LogCapture::Line{QtWarningMsg, "The unreadable local cache was moved to " +
                                                  (keptAt + "-2").toStdString()}));
    QFile moved(keptAt + "-2");
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), damagedText);
    QFile untouched(keptAt);
    ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
    EXPECT_EQ(untouched.readAll(), "earlier");

    // The first save after the move writes a new, readable file at the original path that still
    // asks for a full pull.
    QuilmTask created = s.addTask(TaskDraft("x"));
    s.flush();
    std::optional<Snapshot> saved = readBack(path);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->needsFullSync);
    EXPECT_EQ(saved->tasks, std::vector<QuilmTask>{created});
    EXPECT_EQ(saved->outbox, s.outbox());
}

TEST_F(StoreOnFile, AnUnwritableFolderKeepsEverythingForTheNextSave) {
    // A file where the folder should be: the folder cannot be made, even by root.
    const QString blocker = folder.filePath("blocked");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString path = blocker + "/account.json";
    // The store opens without error here, since the file is missing rather than unreadable.
    QuilmStore& s = openOn(path);
    LogCapture log(category);

    QuilmTask first = s.addTask(TaskDraft("first"));
    s.flush();
    s.trashTask(first.id);
    s.flush();
    EXPECT_TRUE(s.lastSaveFailed());
    // Each of the two saves fails with a critical log line, while memory keeps the trash stamp and
    // both writes.
    EXPECT_EQ(log.lines().size(), 2u);
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.type, QtCriticalMsg);
        EXPECT_TRUE(startsWith(line.message, "Could not save the local cache: ")) << line.message;
    }
    EXPECT_TRUE(task(first.id).deletedAt);
    EXPECT_EQ(s.outbox().size(), 2u);

    // With the blocking file gone, the next save succeeds without a new log line. It holds both
    // tasks and all three writes: add, trash, add.
    ASSERT_TRUE(QFile::remove(blocker));
    QuilmTask second = s.addTask(TaskDraft("second"));
    s.flush();
    EXPECT_FALSE(s.lastSaveFailed());
    std::optional<Snapshot> saved = readBack(path);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->tasks.size(), 2u);
    EXPECT_EQ(saved->outbox, s.outbox());
    EXPECT_EQ(saved->outbox.size(), 3u);
    EXPECT_EQ(log.lines().size(), 2u);
}

} // namespace
} // namespace quilm::test
