#pragma once

// A snapshot storage that keeps its snapshot in memory and fails on demand: a load that cannot
// read, a full disk from the N-th save on, an erase that is refused.

#include "Model/SnapshotStorage.h"

#include <cstddef>
#include <optional>

namespace quilm::test {

class FailingSnapshotStorage final : public SnapshotStorage {
public:
    explicit FailingSnapshotStorage(std::optional<Snapshot> snapshot = std::nullopt)
        : snapshot_(std::move(snapshot)) {}

    std::expected<std::optional<Snapshot>, StorageError> load() override;
    std::expected<void, StorageError> save(const Snapshot& snapshot) override;
    std::expected<void, StorageError> erase() override;

    // Faults, each on until turned off.
    bool failLoad = false;
    bool failSave = false;
    bool failErase = false;
    // Saves beyond this many successful ones fail (a disk that fills up).
    std::optional<std::size_t> saveLimit;

    const std::optional<Snapshot>& stored() const { return snapshot_; }
    std::size_t saveCalls() const { return saveCalls_; }
    std::size_t savedCount() const { return savedCount_; }

    static constexpr const char* loadMessage = "The file could not be read.";
    static constexpr const char* saveMessage = "No space left on device.";
    static constexpr const char* eraseMessage = "Permission denied.";

private:
    std::optional<Snapshot> snapshot_;
    std::size_t saveCalls_ = 0;
    std::size_t savedCount_ = 0;
};

} // namespace quilm::test
