/*
 * Keeps a second copy of the store's records on a writer thread and writes it to storage as JSON.
 * On the main thread, note() gathers the ids each StoreChange touched per table. save() turns
 * those ids into a SaveDelta holding copies of the records, or of a whole table, plus rev,
 * needsFullSync and the outbox. run() takes every queued delta at once, applies them in order to
 * its SaveState and writes the whole state through write(). A record is copied only if note() saw
 * its id, or its table's everything flag, before save().
 */
#include "Store/SnapshotSaver.h"

#include "Store/RecordWalk.h"

#include <utility>

namespace quilm {

namespace {

template <class Record>
void writeRecords(JSONWriter& out, std::string_view key, const RecordMap<Record>& records) {
    out.key(key).beginArray();
    forEachRecord(records, [&](const Record& record) { JSONCodec<Record>::write(out, record); });
    out.endArray();
}

// A present record replaces or adds the entry, and an empty one erases the id.
template <class Record>
void putChange(RecordMap<Record>& table, std::string id, std::optional<Record> record) {
    if (record)
        table.insert_or_assign(std::move(id), std::move(*record));
    else
        table.erase(id);
}

} // namespace

// --- deltas -------------------------------------------------------------------------------

template <class Record> void TableDelta<Record>::applyTo(RecordMap<Record>& table) {
    // A whole table replaces the old one first, then single changes apply on top.
    if (whole)
        table = std::move(*whole);
    for (auto& [id, record] : changed)
        putChange(table, std::move(id), std::move(record));
}

void SaveDelta::applyTo(SaveState& state) {
    tasks.applyTo(state.tasks);
    projects.applyTo(state.projects);
    areas.applyTo(state.areas);
    headings.applyTo(state.headings);
    state.rev = rev;
    state.needsFullSync = needsFullSync;
    state.outbox = std::move(outbox);
}

// Tasks and trash share the task set. note() returns before reaching here for trash.
SnapshotSaver::Unsaved& SnapshotSaver::unsaved(EntityKind kind) {
    switch (kind) {
    case EntityKind::project:
        return unsavedProjects_;
    case EntityKind::area:
        return unsavedAreas_;
    case EntityKind::heading:
        return unsavedHeadings_;
    case EntityKind::task:
    case EntityKind::trash:
        break;
    }
    return unsavedTasks_;
}

void SnapshotSaver::note(const StoreChange& change) {
    if (change.table == EntityKind::trash)
        return;
    Unsaved& unsaved = this->unsaved(change.table);
    // A whole-table change drops the gathered ids, and no more are gathered until the next save
    // copies the whole table.
    if (change.everything) {
        unsaved.everything = true;
        unsaved.ids.clear();
    }
    if (unsaved.everything)
        return;
    // Inserted, updated and removed ids go into one set because takeTable looks each id up at save
    // time. An id added and then removed before the save is sent as a removal.
    for (const auto* ids : {&change.inserted, &change.updated, &change.removed})
        unsaved.ids.insert(ids->begin(), ids->end());
}

namespace {

template <class Record, class Unsaved>
TableDelta<Record> takeTable(Unsaved& unsaved, const RecordMap<Record>& records) {
    TableDelta<Record> delta;
    if (unsaved.everything) {
        delta.whole = records;
    } else {
        delta.changed.reserve(unsaved.ids.size());
        while (!unsaved.ids.empty()) {
            // Each id is extracted from the set so its string can be moved into the delta, not
            // copied.
            auto id = unsaved.ids.extract(unsaved.ids.begin());
            auto found = records.find(id.value());
            delta.changed.emplace_back(std::move(id.value()), found == records.end()
                                                                  ? std::nullopt
                                                                  : std::optional(found->second));
        }
    }
    // Reset so the next save starts from nothing.
    unsaved = {};
    return delta;
}

} // namespace

void SnapshotSaver::save(const QuilmStore& store) {
    SaveDelta delta;
    delta.tasks = takeTable(unsavedTasks_, store.tasks());
    delta.projects = takeTable(unsavedProjects_, store.projects());
    delta.areas = takeTable(unsavedAreas_, store.areas());
    delta.headings = takeTable(unsavedHeadings_, store.headings());
    delta.rev = store.rev();
    delta.needsFullSync = store.needsFullSync();
    // rev, needsFullSync and the outbox are copied whole on every save.
    delta.outbox = store.outbox();
    submit(std::move(delta));
}

// --- the writer ---------------------------------------------------------------------------

SnapshotSaver::SnapshotSaver(std::shared_ptr<SnapshotStorage> storage,
                             std::function<void()> written)
    : storage_(std::move(storage)), written_(std::move(written)), thread_([this] { run(); }) {}

SnapshotSaver::~SnapshotSaver() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so run()'s wait predicate cannot miss it.
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SnapshotSaver::submit(SaveDelta delta) {
    {
        std::lock_guard lock(mutex_);
        // Once close() has run, every delta is dropped.
        if (closed_)
            return;
        // Only queued here: the writer takes them in, so that the main thread never merges one
        // save into another.
        queued_.push_back(std::move(delta));
    }
    wake_.notify_one();
}

void SnapshotSaver::flush() {
    std::unique_lock lock(mutex_);
    // idle_ wakes this after each write ends.
    idle_.wait(lock, [this] { return queued_.empty() && !writing_; });
}

void SnapshotSaver::close() {
    std::unique_lock lock(mutex_);
    closed_ = true;
    queued_.clear();
    // Waits only for the write in flight, since the queue was just emptied.
    idle_.wait(lock, [this] { return !writing_; });
}

SnapshotSaver::Result SnapshotSaver::lastResult() const {
    std::lock_guard lock(mutex_);
    return result_;
}

void SnapshotSaver::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
        // Stopping still writes what was queued: quitting must not lose the last edit.
        if (queued_.empty())
            return;
        std::vector<SaveDelta> deltas = std::exchange(queued_, {});
        // Set before unlocking so flush() and close() see a write in flight while the mutex is
        // free.
        writing_ = true;
        lock.unlock();

        // In the order they were made: the newest state is the one written.
        for (SaveDelta& delta : deltas)
            delta.applyTo(state_);
        deltas.clear();
        // state_ is read only here on the writer thread, so write() needs no lock.
        auto saved = storage_->saveWritten([this](JSONWriter& out) { write(out); });

        lock.lock();
        writing_ = false;
        ++result_.count;
        result_.error = saved ? std::nullopt : std::optional(saved.error());
        idle_.notify_all();
        if (written_) {
            // The callback runs without the mutex, so it can call lastResult().
            lock.unlock();
            written_();
            lock.lock();
        }
    }
}

// The JSON form of a Snapshot, written straight from the maps: saving costs no copy of every
// record.
void SnapshotSaver::write(JSONWriter& out) const {
    out.beginObject();
    out.key("rev").value(state_.rev);
    out.key("needsFullSync").value(state_.needsFullSync);
    writeRecords(out, "tasks", state_.tasks);
    writeRecords(out, "projects", state_.projects);
    writeRecords(out, "areas", state_.areas);
    writeRecords(out, "headings", state_.headings);
    out.key("outbox");
    JSONCodec<std::vector<PendingWrite>>::write(out, state_.outbox);
    out.endObject();
}

} // namespace quilm
