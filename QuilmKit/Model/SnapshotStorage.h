#pragma once

// Where a store keeps its snapshot: a JSON file replaced atomically, or memory only.

#include "Model/Snapshot.h"

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quilm {

// A failure of a storage, with a readable text; the storage itself never logs or retries.
struct StorageError {
    std::string message;
    bool operator==(const StorageError&) const = default;
};

class SnapshotStorage {
public:
    virtual ~SnapshotStorage() = default;

    // The stored snapshot, or nothing when none is stored.
    virtual std::expected<std::optional<Snapshot>, StorageError> load() = 0;
    // Stores the snapshot in place of any earlier one.
    virtual std::expected<void, StorageError> save(const Snapshot& snapshot) = 0;
    // Afterwards load() gives nothing.
    virtual std::expected<void, StorageError> erase() = 0;
    // Moves the stored snapshot out of the way, for one that load() could not read, so that the
    // next save does not replace it; `stamp` goes into its new name. Gives where it went, or
    // nothing when there was nothing to move or this storage keeps nothing aside (the default).
    virtual std::expected<std::optional<std::string>, StorageError>
    setAside(std::string_view stamp);

    // Writes the JSON form of one Snapshot.
    using SnapshotWriter = std::function<void(JSONWriter&)>;
    // Stores the snapshot that `write` writes, like save(). For a caller that keeps its records
    // in other containers: it saves them without first copying them all into a Snapshot. By
    // default the text is read back into a Snapshot and handed to save().
    virtual std::expected<void, StorageError> saveWritten(const SnapshotWriter& write);
};

// One snapshot file, replaced as a whole on every save: a reader sees the old file or the new
// one, never a partial one, and a failed save leaves the old file as it was.
class FileSnapshotStorage final : public SnapshotStorage {
public:
    explicit FileSnapshotStorage(std::string path) : path_(std::move(path)) {}

    // "<name>.json" in the folder "Quilm" of the user's data home (XDG_DATA_HOME).
    static std::expected<FileSnapshotStorage, StorageError> forAccount(const std::string& name);
    // Removes the folder with every account's snapshot in it.
    static std::expected<void, StorageError> eraseAll();
    // The name of the account whose snapshot was saved last (the newest "<name>.json" of the
    // folder); nothing when the folder holds none.
    static std::optional<std::string> lastSavedAccount();
    // A save that replaces a big file leaves freeing the old one to a background thread; this
    // returns once that is done for every save so far (for tests, and before removing folders).
    static void waitForRemovals();

    const std::string& path() const { return path_; }

    std::expected<std::optional<Snapshot>, StorageError> load() override;
    std::expected<void, StorageError> save(const Snapshot& snapshot) override;
    // Also removes the copies that setAside() kept.
    std::expected<void, StorageError> erase() override;
    // To "<file>.damaged-<stamp>" in the same folder ("-2", "-3"... added when that is taken).
    std::expected<std::optional<std::string>, StorageError>
    setAside(std::string_view stamp) override;
    // Streams the text straight into the file.
    std::expected<void, StorageError> saveWritten(const SnapshotWriter& write) override;

private:
    static std::expected<std::string, StorageError> directory();

    std::string path_;
    // The last text written, kept so that the next save writes into memory already mapped.
    std::string buffer_;
};

// A snapshot kept for the life of the process; shared through std::shared_ptr, so every holder
// sees the same snapshot. Safe to call from any thread.
class MemorySnapshotStorage final : public SnapshotStorage {
public:
    explicit MemorySnapshotStorage(std::optional<Snapshot> snapshot = std::nullopt)
        : snapshot_(std::move(snapshot)) {}

    static std::shared_ptr<MemorySnapshotStorage>
    make(std::optional<Snapshot> snapshot = std::nullopt) {
        return std::make_shared<MemorySnapshotStorage>(std::move(snapshot));
    }

    std::expected<std::optional<Snapshot>, StorageError> load() override;
    std::expected<void, StorageError> save(const Snapshot& snapshot) override;
    std::expected<void, StorageError> erase() override;

private:
    std::mutex mutex_;
    std::optional<Snapshot> snapshot_;
};

} // namespace quilm
