/*
 * Derives the text and symbol of the sidebar's status strip from the store's sync state, the size
 * of its outbox and its last-save flag. syncStatus() is a pure function of those three values.
 * SyncStatusModel calls it again whenever the Sync or Outbox table changes, the save flag changes
 * or the store is replaced. It emits statusChanged only when the result differs from the one it
 * holds.
 */
#include "viewmodels/SyncStatusModel.h"

namespace quilm {

std::optional<SyncStatus> syncStatus(const SyncState& state, std::size_t unsent, bool saveFailed) {
    SyncStatus status;
    // A failed save comes before every sync state, idle and syncing included. For example, with 3
    // unsent changes the text reads "Saving on this computer failed · 3 unsent".
    if (saveFailed) {
        status = {QStringLiteral("Saving on this computer failed"),
                  QStringLiteral("exclamationmark.triangle")};
        if (unsent > 0)
            status.text += QStringLiteral(" \u00b7 %1 unsent").arg(unsent);
        return status;
    }
    switch (state.kind()) {
    case SyncState::Kind::idle:
    case SyncState::Kind::syncing:
        return std::nullopt;
    case SyncState::Kind::offline:
        status = {QStringLiteral("Offline"), QStringLiteral("wifi.slash")};
        break;
    case SyncState::Kind::unauthorized:
        status = {QStringLiteral("Sign in again to sync"), QStringLiteral("lock.slash")};
        break;
    case SyncState::Kind::failed:
        status = {QString::fromStdString(state.message()),
                  QStringLiteral("exclamationmark.triangle")};
        break;
    }
    // For example, offline with 2 unsent changes gives "Offline · 2 unsent". Zero adds nothing.
    if (unsent > 0)
        status.text += QStringLiteral(" \u00b7 %1 unsent").arg(unsent);
    return status;
}

void SyncStatusModel::setStore(QuilmStore* store) {
    if (store == store_)
        return;
    store_ = store;
    watch_.watch(store, StoreWatch::Sync | StoreWatch::Outbox, this, [this] { update(); });
    // The save flag has its own signal outside StoreWatch's tables, so its connection is kept
    // apart and replaced here alongside the watch.
    disconnect(saveWatch_);
    if (store)
        saveWatch_ = connect(store, &QuilmStore::lastSaveFailedChanged, this, [this] { update(); });
    emit storeChanged();
    update();
}

void SyncStatusModel::update() {
    std::optional<SyncStatus> status =
        store_ ? syncStatus(store_->syncState(), store_->outbox().size(), store_->lastSaveFailed())
               : std::nullopt;
    // Comparing by value means a change that leaves the text and symbol as they were, such as one
    // more outbox entry while idle, emits nothing.
    if (status == status_)
        return;
    status_ = std::move(status);
    emit statusChanged();
}

} // namespace quilm
