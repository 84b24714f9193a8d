#pragma once

// Saving on a thread of its own. The writer keeps its own copy of the records, and the store
// hands it only what changed since the last save: an edit costs the main thread a copy of the
// records it touched, and the encoding, writing and syncing of the whole snapshot happen on the
// writer. Saves coalesce: while one is written, later ones wait, and the next write takes them
// all in (on the writer, in order), so at most one is in flight and the newest state is the one
// that ends up in the file.

#include "Model/Records.h"
#include "Model/SnapshotStorage.h"
#include "Store/QuilmStore.h"
#include "Store/StoreChange.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quilm {

// One table's part of a save: the whole table, or the records stored and removed since the last
// save.
template <class Record> struct TableDelta {
    std::optional<RecordMap<Record>> whole;
    // Each id once, in no order; an empty value: removed. A list, not a map: building it is
    // on the main thread.
    std::vector<std::pair<std::string, std::optional<Record>>> changed;

    void applyTo(RecordMap<Record>& table);
};

// The writer's own copy of the state.
struct SaveState {
    RecordMap<QuilmTask> tasks;
    RecordMap<Project> projects;
    RecordMap<Area> areas;
    RecordMap<Heading> headings;
    std::int64_t rev = 0;
    bool needsFullSync = false;
    std::vector<PendingWrite> outbox;
};

// Everything one save changes; the small parts of the state come whole every time.
struct SaveDelta {
    TableDelta<QuilmTask> tasks;
    TableDelta<Project> projects;
    TableDelta<Area> areas;
    TableDelta<Heading> headings;
    std::int64_t rev = 0;
    bool needsFullSync = false;
    std::vector<PendingWrite> outbox;

    void applyTo(SaveState& state);
};

class SnapshotSaver {
public:
    // `written` is called on the writer thread after each save, whatever its result.
    SnapshotSaver(std::shared_ptr<SnapshotStorage> storage, std::function<void()> written);
    // Writes what is still queued, then stops.
    ~SnapshotSaver();
    SnapshotSaver(const SnapshotSaver&) = delete;
    SnapshotSaver& operator=(const SnapshotSaver&) = delete;

    // Main thread: notes the records a change touched, for the next save.
    void note(const StoreChange& change);
    // Main thread: hands the writer copies of the records changed since the last save, with the
    // small parts of the state.
    void save(const QuilmStore& store);
    // Returns once everything submitted so far is written (or has failed).
    void flush();
    // Drops what is queued, waits for the save in flight and takes no more saves: for a store
    // whose file is about to be erased.
    void close();
    struct Result {
        // How many saves ended so far.
        std::uint64_t count = 0;
        // The error of the last of them, if it failed.
        std::optional<StorageError> error;
    };
    Result lastResult() const;

private:
    struct Unsaved {
        bool everything = false;
        std::unordered_set<std::string> ids;
    };
    Unsaved& unsaved(EntityKind kind);
    void submit(SaveDelta delta);
    void run();
    void write(JSONWriter& out) const;

    std::shared_ptr<SnapshotStorage> storage_;
    std::function<void()> written_;
    // Main thread only.
    Unsaved unsavedTasks_;
    Unsaved unsavedProjects_;
    Unsaved unsavedAreas_;
    Unsaved unsavedHeadings_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    // Saves asked for while one is written, oldest first; the next write takes them all in.
    std::vector<SaveDelta> queued_;
    bool writing_ = false;
    bool stopping_ = false;
    bool closed_ = false;
    Result result_;

    // Only the writer thread touches it.
    SaveState state_;

    std::thread thread_;
};

} // namespace quilm
