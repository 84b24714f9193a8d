/*
 * Holds the store's local side: building it, replacing whole tables or storing single records with
 * announcements, and the tail every edit ends on. Building starts the background saver, then loads
 * the saved snapshot through the same setters that edits use, so loaded tables are announced like
 * any change. Each announcement goes first to the saver, then out as recordsChanged and the
 * table's own signal. An edit queues a pending write, asks for a save and may start a deferred
 * sync. An unreadable snapshot is moved aside and a full sync is asked for; if it cannot be moved,
 * saving stays blocked.
 */
#include "Store/QuilmStore.h"

#include "Model/SnapshotStorage.h"
#include "Store/ChangeBuilder.h"
#include "Store/SnapshotSaver.h"

#include <QPointer>
#include <QTimer>

#include <cmath>
#include <utility>

Q_LOGGING_CATEGORY(lcStore, "app.quilm.kit.store")

namespace quilm {

namespace {

template <class Record> RecordMap<Record> keyedByID(std::vector<Record> records) {
    RecordMap<Record> map;
    map.reserve(records.size());
    // A later entry with the same id replaces an earlier one.
    for (Record& record : records) {
        std::string id = record.id;
        map.insert_or_assign(std::move(id), std::move(record));
    }
    return map;
}

// Compares whole values, so a setter handed an equal map or state sends no signal and notes
// nothing for saving.
template <class Record, class Notify>
void assignIfDifferent(Record& field, Record value, Notify notify) {
    if (field == value)
        return;
    field = std::move(value);
    notify();
}

// Names no ids: listeners must treat the whole table as replaced.
StoreChange wholeTable(EntityKind table) {
    StoreChange change;
    change.table = table;
    change.everything = true;
    return change;
}

// `inserted` comes from insert_or_assign: true only when the id was new, otherwise the id is
// listed as updated.
StoreChange oneRecord(EntityKind table, const std::string& id, bool inserted) {
    StoreChange change;
    change.table = table;
    (inserted ? change.inserted : change.updated).push_back(id);
    return change;
}

} // namespace

QuilmStore::QuilmStore(APIClient client, std::shared_ptr<SnapshotStorage> storage,
                       QTimeZone timeZone, bool autoSync, Clock now, QObject* parent)
    : QObject(parent), client_(std::move(client)), storage_(std::move(storage)),
      timeZone_(std::move(timeZone)), autoSync_(autoSync), now_(std::move(now)) {
    // The saver must exist before loadSnapshot below, because loading goes through the setters,
    // and announce() hands every change to saver_.
    saver_ = std::make_unique<SnapshotSaver>(storage_, [this] {
        // On the writer thread: the result is taken in on the store's own thread.
        QMetaObject::invokeMethod(
            this, [this] { takeSaveResult(); }, Qt::QueuedConnection);
    });
    // Taken from the clock before loading, so today() is set even when the load fails.
    today_ = Day::from(now_(), timeZone_);
    loadSnapshot();
}

QuilmStore::~QuilmStore() {
    // Writes what is still queued and stops the writer, before the members it reads go.
    saver_.reset();
}

// --- observable setters -------------------------------------------------------------------

void QuilmStore::setTasks(RecordMap<QuilmTask> tasks) {
    assignIfDifferent(tasks_, std::move(tasks), [this] { announce(wholeTable(EntityKind::task)); });
}

void QuilmStore::setProjects(RecordMap<Project> projects) {
    assignIfDifferent(projects_, std::move(projects),
                      [this] { announce(wholeTable(EntityKind::project)); });
}

void QuilmStore::setAreas(RecordMap<Area> areas) {
    assignIfDifferent(areas_, std::move(areas), [this] { announce(wholeTable(EntityKind::area)); });
}

void QuilmStore::setHeadings(RecordMap<Heading> headings) {
    assignIfDifferent(headings_, std::move(headings),
                      [this] { announce(wholeTable(EntityKind::heading)); });
}

void QuilmStore::setOutbox(std::vector<PendingWrite> outbox) {
    assignIfDifferent(outbox_, std::move(outbox), [this] { emit outboxChanged(); });
}

void QuilmStore::setSyncState(SyncState state) {
    assignIfDifferent(syncState_, std::move(state), [this] { emit syncStateChanged(); });
}

void QuilmStore::setLastSyncedAt(std::optional<QDateTime> when) {
    assignIfDifferent(lastSyncedAt_, std::move(when), [this] { emit lastSyncedAtChanged(); });
}

void QuilmStore::setLastRejection(std::optional<std::string> message) {
    assignIfDifferent(lastRejection_, std::move(message), [this] { emit lastRejectionChanged(); });
}

void QuilmStore::setToday(Day today) {
    assignIfDifferent(today_, std::move(today), [this] { emit todayChanged(); });
}

// The key is read back from the map because `id` has been moved into it.
void QuilmStore::storeTask(QuilmTask task) {
    std::string id = task.id;
    auto [at, inserted] = tasks_.insert_or_assign(std::move(id), std::move(task));
    announce(oneRecord(EntityKind::task, at->first, inserted));
}

void QuilmStore::storeProject(Project project) {
    std::string id = project.id;
    auto [at, inserted] = projects_.insert_or_assign(std::move(id), std::move(project));
    announce(oneRecord(EntityKind::project, at->first, inserted));
}

void QuilmStore::storeArea(Area area) {
    std::string id = area.id;
    auto [at, inserted] = areas_.insert_or_assign(std::move(id), std::move(area));
    announce(oneRecord(EntityKind::area, at->first, inserted));
}

void QuilmStore::storeHeading(Heading heading) {
    std::string id = heading.id;
    auto [at, inserted] = headings_.insert_or_assign(std::move(id), std::move(heading));
    announce(oneRecord(EntityKind::heading, at->first, inserted));
}

// An empty change is dropped, so it reaches neither the saver nor any listener.
void QuilmStore::announce(StoreChange change) {
    if (!change.everything && change.inserted.empty() && change.updated.empty() &&
        change.removed.empty())
        return;
    const EntityKind table = change.table;
    // The saver is told before any listener, so a save started by a listener already includes this
    // change.
    saver_->note(change);
    emit recordsChanged(change);
    switch (table) {
    case EntityKind::task:
        emit tasksChanged();
        break;
    case EntityKind::project:
        emit projectsChanged();
        break;
    case EntityKind::area:
        emit areasChanged();
        break;
    case EntityKind::heading:
        emit headingsChanged();
        break;
    // The trash has no table of its own here; only recordsChanged is sent.
    case EntityKind::trash:
        break;
    }
}

// --- start-up, saving and the write tail --------------------------------------------------

void QuilmStore::loadSnapshot() {
    auto loaded = storage_->load();
    // A read error is told apart from an absent snapshot below: only the error sets the file aside
    // and forces a full sync.
    if (!loaded) {
        qCCritical(lcStore).noquote()
            << "Could not read the local cache:" << QString::fromStdString(loaded.error().message);
        needsFullSync_ = true;
        setAsideUnreadable();
        return;
    }
    // No snapshot was saved yet: the store stays empty with rev 0.
    if (!*loaded)
        return;
    Snapshot& snapshot = **loaded;
    // Plain state, set first and without signals; the setters that follow announce each table as a
    // whole.
    rev_ = snapshot.rev;
    needsFullSync_ = snapshot.needsFullSync;
    setTasks(keyedByID(std::move(snapshot.tasks)));
    setProjects(keyedByID(std::move(snapshot.projects)));
    setAreas(keyedByID(std::move(snapshot.areas)));
    setHeadings(keyedByID(std::move(snapshot.headings)));
    setOutbox(std::move(snapshot.outbox));
}

void QuilmStore::setAsideUnreadable() {
    // The file may hold edits the server never got: it is kept, under a name that says when it
    // was found unreadable.
    const std::string stamp =
        now_().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toStdString();
    auto moved = storage_->setAside(stamp);
    // Failure blocks all later saves. A success holding no path moved nothing and logs nothing.
    if (!moved) {
        qCCritical(lcStore).noquote()
            << "Could not move the unreadable local cache aside, so nothing is saved over it:"
            << QString::fromStdString(moved.error().message);
        savingBlocked_ = true;
        setLastSaveFailed(true);
    } else if (*moved) {
        qCWarning(lcStore).noquote()
            << "The unreadable local cache was moved to" << QString::fromStdString(**moved);
    }
}

void QuilmStore::persist() {
    // After an erase, nothing may recreate the file.
    if (erased_)
        return;
    if (savingBlocked_) {
        // Reported again on every save asked for, so lastSaveFailed() stays true while saving is
        // blocked.
        setLastSaveFailed(true);
        return;
    }
    saver_->save(*this);
}

void QuilmStore::flush() {
    saver_->flush();
    takeSaveResult();
}

void QuilmStore::takeSaveResult() {
    const SnapshotSaver::Result result = saver_->lastResult();
    // Both the queued callback and flush() call this; an unchanged count means no new save
    // finished, so nothing is logged twice. With 3 seen and a result count of 5, the error is
    // logged once and the flag follows the latest save.
    if (result.count == savesSeen_)
        return;
    savesSeen_ = result.count;
    if (result.error) {
        qCCritical(lcStore).noquote()
            << "Could not save the local cache:" << QString::fromStdString(result.error->message);
    }
    setLastSaveFailed(result.error.has_value());
}

void QuilmStore::setLastSaveFailed(bool failed) {
    assignIfDifferent(lastSaveFailed_, failed, [this] { emit lastSaveFailedChanged(); });
}

void QuilmStore::enqueue(PendingWrite write) {
    // The outbox is appended in place and always signalled, not compared as setOutbox() would.
    outbox_.push_back(std::move(write));
    emit outboxChanged();
    // The save is asked for after the write is queued, so the saved outbox holds it.
    persist();
    if (autoSync_)
        startSync();
}

void QuilmStore::queueWrite(std::string method, std::string path, std::optional<JSONValue> body,
                            EntityKind kind, std::string entityID) {
    PendingWrite write;
    // Each write gets its own fresh id from makeID().
    write.id = makeID();
    write.method = std::move(method);
    write.path = std::move(path);
    write.body = std::move(body);
    write.entity = EntityRef(kind, std::move(entityID));
    enqueue(std::move(write));
}

void QuilmStore::startSync() {
    // The sync runs as its own task after the editing operation has returned, never inside it.
    // The queued call is dropped if the store is gone by then.
    QTimer::singleShot(0, this, [this] {
        // The QPointer is a parameter, not a capture, so it lives in the coroutine frame and not
        // in the lambda object, which is gone once the call returns.
        [](QPointer<QuilmStore> self) -> QCoro::Task<void> {
            if (self)
                co_await self->sync();
        }(this);
    });
}

std::string QuilmStore::stampOf(const QDateTime& instant) {
    // UTC with milliseconds, the form the stamps compared in followProjectTrashStamp() take.
    return instant.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

std::string QuilmStore::nowStamp() const {
    return stampOf(now_());
}

void QuilmStore::followProjectTrashStamp(const Project& local, const Project& incoming,
                                         ChangeBuilder& changed) {
    // The server trashes a project's tasks with its own stamp, but our copies of them may still
    // hold ours; they take the server's, so that a restore still finds them.
    if (!local.deletedAt || !incoming.deletedAt || local.deletedAt == incoming.deletedAt)
        return;
    for (auto& [id, task] : tasks_) {
        // Only tasks carrying exactly the local stamp follow; a task trashed earlier on its own
        // keeps its stamp.
        if (task.projectId == incoming.id && task.deletedAt == local.deletedAt) {
            task.deletedAt = incoming.deletedAt;
            changed.updated(id);
        }
    }
}

double QuilmStore::nowPosition() const {
    // QDateTime holds whole milliseconds, so the rounding is already done.
    return static_cast<double>(now_().toMSecsSinceEpoch());
}

void QuilmStore::refreshToday() {
    setToday(Day::from(now_(), timeZone_));
}

void QuilmStore::eraseLocalData() {
    // The running sync pass is abandoned first, so it cannot merge into the tables being emptied.
    abandonSyncPass();
    // Nothing queued may be written after the file is gone.
    saver_->close();
    // These setters announce the emptied tables, but the saver is already closed by then.
    setTasks({});
    setProjects({});
    setAreas({});
    setHeadings({});
    setOutbox({});
    // With rev 0, a later pull starts from the beginning.
    rev_ = 0;
    auto erased = storage_->erase();
    if (!erased) {
        qCCritical(lcStore).noquote()
            << "Could not erase the local cache:" << QString::fromStdString(erased.error().message);
    }
}

} // namespace quilm
