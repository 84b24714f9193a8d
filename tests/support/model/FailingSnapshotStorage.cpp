/*
 * Keeps one snapshot in memory and fails each operation while its flag is set. save() counts every
 * call, but only successful ones count against saveLimit: with saveLimit 2, the third and every
 * later save fail.
 */
#include "FailingSnapshotStorage.h"

namespace quilm::test {

std::expected<std::optional<Snapshot>, StorageError> FailingSnapshotStorage::load() {
    if (failLoad)
        return std::unexpected(StorageError{loadMessage});
    return snapshot_;
}

std::expected<void, StorageError> FailingSnapshotStorage::save(const Snapshot& snapshot) {
    ++saveCalls_;
    if (failSave || (saveLimit && savedCount_ >= *saveLimit))
        return std::unexpected(StorageError{saveMessage});
    ++savedCount_;
    snapshot_ = snapshot;
    return {};
}

std::expected<void, StorageError> FailingSnapshotStorage::erase() {
    if (failErase)
        return std::unexpected(StorageError{eraseMessage});
    snapshot_.reset();
    return {};
}

} // namespace quilm::test
