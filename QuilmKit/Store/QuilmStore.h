#pragma once

// The one in-memory copy of the signed-in account: its records, the outbox of unsent writes, the
// sync status and today's day. Every edit changes it at once, queues one pending write, hands
// what changed to the writer thread that saves the whole state, and (with auto-sync on) starts a
// sync.

#include "API/APIClient.h"
#include "Model/Day.h"
#include "Model/Enums.h"
#include "Model/JSONValue.h"
#include "Model/Records.h"
#include "Model/Snapshot.h"
#include "Store/StoreChange.h"
#include "Store/StoreTypes.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QObject>
#include <QTimeZone>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace quilm {

class ChangeBuilder;
class SnapshotSaver;
class SnapshotStorage;

// Lets the record maps be searched with a string_view without building a std::string.
struct IDHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view id) const noexcept {
        return std::hash<std::string_view>{}(id);
    }
};

template <class Record>
using RecordMap = std::unordered_map<std::string, Record, IDHash, std::equal_to<>>;

class QuilmStore final : public QObject {
    Q_OBJECT

public:
    // Gives the current instant. May be called from any thread.
    using Clock = std::function<QDateTime()>;

    // Loads the saved snapshot before it returns. A snapshot that cannot be read is moved aside
    // (see SnapshotStorage::setAside) and the store starts empty.
    QuilmStore(APIClient client, std::shared_ptr<SnapshotStorage> storage, QTimeZone timeZone,
               bool autoSync, Clock now, QObject* parent = nullptr);
    // Waits for the last save.
    ~QuilmStore() override;

    // Observable state: each has a ...Changed signal.
    const RecordMap<QuilmTask>& tasks() const { return tasks_; }
    const RecordMap<Project>& projects() const { return projects_; }
    const RecordMap<Area>& areas() const { return areas_; }
    const RecordMap<Heading>& headings() const { return headings_; }
    const std::vector<PendingWrite>& outbox() const { return outbox_; }
    const SyncState& syncState() const { return syncState_; }
    const std::optional<QDateTime>& lastSyncedAt() const { return lastSyncedAt_; }
    const std::optional<std::string>& lastRejection() const { return lastRejection_; }
    const Day& today() const { return today_; }
    // True from a save that failed until one succeeds.
    bool lastSaveFailed() const { return lastSaveFailed_; }

    // Plain state, saved in the snapshot or used by the sync loop; no signals.
    std::int64_t rev() const { return rev_; }
    bool needsFullSync() const { return needsFullSync_; }
    bool isSyncing() const { return isSyncing_; }
    bool autoSync() const { return autoSync_; }
    const QTimeZone& timeZone() const { return timeZone_; }
    const APIClient& client() const { return client_; }

    void refreshToday();
    // Saving runs on a writer thread; this returns once every save asked for so far is on disk
    // or has failed (lastSaveFailed() then tells which). For quitting.
    void flush();
    // Empties the store and erases its saved snapshot; a failure is logged. The store's last
    // operation: afterwards it never syncs or saves again.
    void eraseLocalData();

    // Queries: each walks its map and returns a fresh list.
    std::vector<QuilmTask> tasks(ListKind list) const;
    // The task lists as pointers into the store's table, in the same order, without copying a
    // record. A pointer stays valid until its record is removed (a StoreChange that names it in
    // `removed`, or one with `everything`); a change of the record shows through it.
    std::vector<const QuilmTask*> taskRefs(ListKind list) const;
    std::vector<const QuilmTask*> openTaskRefsInProject(std::string_view projectId) const;
    std::vector<const QuilmTask*> openTaskRefsInArea(std::string_view areaId) const;
    std::vector<const QuilmTask*> openTaskRefsTagged(std::string_view tag) const;
    std::vector<const QuilmTask*> searchTaskRefs(std::string_view query) const;
    std::vector<const QuilmTask*> finishedTaskRefsInProject(std::string_view projectId) const;
    std::size_t count(ListKind list) const;
    std::vector<QuilmTask> openTasksInProject(std::string_view projectId) const;
    std::vector<QuilmTask> openTasksInArea(std::string_view areaId) const;
    std::vector<QuilmTask> openTasksTagged(std::string_view tag) const;
    std::vector<QuilmTask> searchTasks(std::string_view query) const;
    std::vector<Project> searchProjects(std::string_view query) const;
    std::vector<QuilmTask> finishedTasksInProject(std::string_view projectId) const;
    std::vector<Heading> headingsInProject(std::string_view projectId) const;
    std::vector<Project> activeProjects() const;
    std::vector<Project> activeProjects(const std::optional<std::string>& areaId) const;
    std::vector<Area> activeAreas() const;
    std::vector<std::string> allTags() const;
    std::vector<Project> trashedProjects() const;
    bool trashIsEmpty() const;
    std::int64_t bloomedThisWeek() const;

    // Task operations. None fails; an unknown id does nothing.
    QuilmTask addTask(const TaskDraft& draft);
    void updateTask(std::string_view id, const TaskChanges& changes);
    void setStatus(TaskStatus status, std::string_view taskID);
    void trashTask(std::string_view id);
    void restoreTask(std::string_view id);
    void emptyTrash();
    // `after` is the task that is to stand just above the moved one, `before` the one below it.
    void moveTask(std::string_view id, std::optional<std::string> after,
                  std::optional<std::string> before);
    // The arguments of a list's move gesture: the rows as shown, the moved row indices and the
    // destination index counted before the move. The rows come out in the asked order, each
    // moved row written once.
    void moveTasks(const std::vector<QuilmTask>& shown, const std::set<std::size_t>& from,
                   std::size_t to);

    // Project, area and heading operations, with their local cascades.
    Project addProject(std::string title, std::optional<std::string> areaId);
    void updateProject(std::string_view id, const ProjectChanges& changes);
    void trashProject(std::string_view id);
    void restoreProject(std::string_view id);
    Area addArea(std::string title);
    void renameArea(std::string_view id, std::string title);
    void trashArea(std::string_view id);
    Heading addHeading(std::string title, std::string projectId);
    void renameHeading(std::string_view id, std::string title);
    void trashHeading(std::string_view id);

    // One sync pass: pushes the outbox, pulls and merges, and repeats while more was asked for.
    // A call made while a pass runs only asks that pass for one more cycle and returns at once.
    // A pass ends early, touching nothing, when the store is destroyed or its data erased while
    // a request is in flight; after an erase it never runs again.
    QCoro::Task<void> sync();
    // True while the outbox holds writes; changes with outboxChanged().
    bool hasUnsentChanges() const { return !outbox_.empty(); }
    // How many of a pull's tasks one step of its merge stores at most; the event loop runs
    // between the steps. 2,000 unless set; at least 1.
    void setMergeStep(std::size_t tasks) { mergeStep_ = std::max<std::size_t>(tasks, 1); }

signals:
    // Says which records of a table changed; sent just before that table's ...Changed signal.
    void recordsChanged(const quilm::StoreChange& change);
    void tasksChanged();
    void projectsChanged();
    void areasChanged();
    void headingsChanged();
    void outboxChanged();
    void syncStateChanged();
    void lastSyncedAtChanged();
    void lastRejectionChanged();
    void todayChanged();
    void lastSaveFailedChanged();

private:
    // Whole-value assignments: they notify only when the value differs.
    void setTasks(RecordMap<QuilmTask> tasks);
    void setProjects(RecordMap<Project> projects);
    void setAreas(RecordMap<Area> areas);
    void setHeadings(RecordMap<Heading> headings);
    void setOutbox(std::vector<PendingWrite> outbox);
    void setSyncState(SyncState state);
    void setLastSyncedAt(std::optional<QDateTime> when);
    void setLastRejection(std::optional<std::string> message);
    void setToday(Day today);

    // In-place changes: storing one record under its id always notifies.
    void storeTask(QuilmTask task);
    void storeProject(Project project);
    void storeArea(Area area);
    void storeHeading(Heading heading);
    // Sends recordsChanged() and then the table's own signal; a change that names nothing is
    // dropped.
    void announce(StoreChange change);

    void loadSnapshot();
    // Keeps an unreadable snapshot from being saved over.
    void setAsideUnreadable();
    // Hands the changes since the last save to the writer; returns at once.
    void persist();
    // Takes in the outcome of the saves written so far.
    void takeSaveResult();
    void setLastSaveFailed(bool failed);
    // The write tail of every edit: queue, save, and start a sync when auto-sync is on.
    void enqueue(PendingWrite write);
    // Builds a write with a fresh id and hands it to enqueue().
    void queueWrite(std::string method, std::string path, std::optional<JSONValue> body,
                    EntityKind kind, std::string entityID);
    void startSync();

    // The sync engine (QuilmStoreSync.cpp). Each step gives the error that ends the pass, if any.
    class PassGuard;
    QCoro::Task<std::optional<APIError>> pushOutbox();
    void applyServerCopy(std::string_view bytes, const EntityRef& entity);
    QCoro::Task<std::optional<APIError>> pullChanges();
    // Called on erase: the running pass, if any, is over and must not touch the erased state,
    // and no pass runs again.
    void abandonSyncPass();
    std::string nowStamp() const;
    static std::string stampOf(const QDateTime& instant);
    // A server copy of a project replaces a local one: its trashed tasks that carry the local
    // trash stamp take the server's. Marks the tasks it changed in `changed`; notifies no one.
    void followProjectTrashStamp(const Project& local, const Project& incoming,
                                 ChangeBuilder& changed);
    // The clock's instant in whole milliseconds since 1970, as a position.
    double nowPosition() const;

    // Task helpers.
    Placement resolvePlacement(const TaskChanges& changes, const Placement& current) const;
    static void placementBody(const Placement& placement, JSONValue::Object& body);
    static std::vector<std::string> normalizedTags(const std::vector<std::string>& tags);
    static JSONValue checklistJSON(const std::vector<ChecklistItem>& items);
    // The items within the limits: no more of them, and no longer titles, than the server takes.
    static std::vector<ChecklistItem> limitedChecklist(std::vector<ChecklistItem> items);
    void applyFieldChanges(const TaskChanges& changes, QuilmTask& task,
                           JSONValue::Object& body) const;
    void applyWhenAndPlacement(const TaskChanges& changes, QuilmTask& task,
                               JSONValue::Object& body) const;
    std::optional<double> position(std::string_view id) const;
    // `count` increasing positions strictly between two neighbours (either may be absent), or
    // none when the neighbours leave no room for them.
    std::vector<double> spreadPositions(std::optional<double> above, std::optional<double> below,
                                        std::size_t count) const;
    void closeOpenTasks(std::string_view projectId, TaskStatus status);

    // Query helpers.
    enum class TaskField { projectId, areaId };
    std::vector<const QuilmTask*> openTaskRefs(TaskField field, std::string_view id) const;

    RecordMap<QuilmTask> tasks_;
    RecordMap<Project> projects_;
    RecordMap<Area> areas_;
    RecordMap<Heading> headings_;
    std::vector<PendingWrite> outbox_;
    SyncState syncState_;
    std::optional<QDateTime> lastSyncedAt_;
    std::optional<std::string> lastRejection_;
    Day today_;
    std::int64_t rev_ = 0;
    bool needsFullSync_ = false;
    bool isSyncing_ = false;
    bool wantsResync_ = false;
    // Set by the erase, for good: the store then never syncs or saves again.
    bool erased_ = false;
    // Set when an unreadable snapshot could not be moved aside: it is then never saved over.
    bool savingBlocked_ = false;
    bool lastSaveFailed_ = false;
    std::uint64_t savesSeen_ = 0;
    APIClient client_;
    std::shared_ptr<SnapshotStorage> storage_;
    QTimeZone timeZone_;
    bool autoSync_ = false;
    std::size_t mergeStep_ = 2000;
    Clock now_;
    // Last, so that it is destroyed first: its thread may still call into the store.
    std::unique_ptr<SnapshotSaver> saver_;
};

} // namespace quilm
