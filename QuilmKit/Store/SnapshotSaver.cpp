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

template <class Record>
void putChange(RecordMap<Record>& table, const std::string& id, std::optional<Record> record) {
    if (record)
        table.insert_or_assign(id, std::move(*record));
    else
        table.erase(id);
}

} // namespace

// --- deltas -------------------------------------------------------------------------------

template <class Record> void TableDelta<Record>::absorb(TableDelta later) {
    if (later.whole) {
        *this = std::move(later);
        return;
    }
    for (auto& [id, record] : later.changed) {
        if (whole)
            putChange(*whole, id, std::move(record));
        else
            changed.insert_or_assign(id, std::move(record));
    }
}

template <class Record> void TableDelta<Record>::applyTo(RecordMap<Record>& table) {
    if (whole)
        table = std::move(*whole);
    for (auto& [id, record] : changed)
        putChange(table, id, std::move(record));
}

void SaveDelta::absorb(SaveDelta later) {
    tasks.absorb(std::move(later.tasks));
    projects.absorb(std::move(later.projects));
    areas.absorb(std::move(later.areas));
    headings.absorb(std::move(later.headings));
    rev = later.rev;
    needsFullSync = later.needsFullSync;
    outbox = std::move(later.outbox);
}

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
    if (change.everything) {
        unsaved.everything = true;
        unsaved.ids.clear();
    }
    if (unsaved.everything)
        return;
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
        for (const std::string& id : unsaved.ids) {
            auto found = records.find(id);
            delta.changed.emplace(id, found == records.end() ? std::nullopt
                                                             : std::optional(found->second));
        }
    }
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
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SnapshotSaver::submit(SaveDelta delta) {
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        if (queued_)
            queued_->absorb(std::move(delta));
        else
            queued_ = std::move(delta);
    }
    wake_.notify_one();
}

void SnapshotSaver::flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !queued_ && !writing_; });
}

void SnapshotSaver::close() {
    std::unique_lock lock(mutex_);
    closed_ = true;
    queued_.reset();
    idle_.wait(lock, [this] { return !writing_; });
}

SnapshotSaver::Result SnapshotSaver::lastResult() const {
    std::lock_guard lock(mutex_);
    return result_;
}

void SnapshotSaver::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || queued_; });
        // Stopping still writes what was queued: quitting must not lose the last edit.
        if (!queued_)
            return;
        SaveDelta delta = std::move(*queued_);
        queued_.reset();
        writing_ = true;
        lock.unlock();

        delta.tasks.applyTo(tasks_);
        delta.projects.applyTo(projects_);
        delta.areas.applyTo(areas_);
        delta.headings.applyTo(headings_);
        rev_ = delta.rev;
        needsFullSync_ = delta.needsFullSync;
        outbox_ = std::move(delta.outbox);
        auto saved = storage_->saveWritten([this](JSONWriter& out) { write(out); });

        lock.lock();
        writing_ = false;
        ++result_.count;
        result_.error = saved ? std::nullopt : std::optional(saved.error());
        idle_.notify_all();
        if (written_) {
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
    out.key("rev").value(rev_);
    out.key("needsFullSync").value(needsFullSync_);
    writeRecords(out, "tasks", tasks_);
    writeRecords(out, "projects", projects_);
    writeRecords(out, "areas", areas_);
    writeRecords(out, "headings", headings_);
    out.key("outbox");
    JSONCodec<std::vector<PendingWrite>>::write(out, outbox_);
    out.endObject();
}

} // namespace quilm
