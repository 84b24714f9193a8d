// The sync engine: sends the outbox oldest first, one write at a time, then pulls every change
// since the last merged revision. A record with an unsent write keeps its local version.

#include "API/APIClient.h"
#include "Store/ChangeBuilder.h"
#include "Store/QuilmStore.h"

#include <QPointer>

#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace quilm {

// A pass's hold on its store across a suspension. While a request is in flight the store may be
// destroyed, or its data erased at sign-out; either way the pass must end without touching it,
// so that nothing of the old account comes back into the erased store or its file.
class QuilmStore::PassGuard {
public:
    explicit PassGuard(QuilmStore* store) : store_(store) {}

    bool holds() const { return store_ && !store_->erased_; }

private:
    QPointer<QuilmStore> store_;
};

namespace {

// The records named by the outbox at one moment. The set owns its ids: a slot called during
// the merge may edit, and so grow the outbox under it.
struct PendingKey {
    EntityKind kind;
    std::string id;
};

// A lookup of a record by kind and id without copying the id.
struct PendingLookup {
    EntityKind kind;
    std::string_view id;
};

struct PendingKeyHash {
    using is_transparent = void;
    std::size_t operator()(PendingLookup key) const noexcept {
        return std::hash<std::string_view>{}(key.id) ^ static_cast<std::size_t>(key.kind);
    }
    std::size_t operator()(const PendingKey& key) const noexcept {
        return (*this)(PendingLookup{key.kind, key.id});
    }
};

struct PendingKeyEqual {
    using is_transparent = void;
    static PendingLookup view(const PendingKey& key) { return {key.kind, key.id}; }
    static PendingLookup view(PendingLookup key) { return key; }
    bool operator()(const auto& left, const auto& right) const noexcept {
        return view(left).kind == view(right).kind && view(left).id == view(right).id;
    }
};

using PendingSet = std::unordered_set<PendingKey, PendingKeyHash, PendingKeyEqual>;

PendingSet pendingSet(const std::vector<PendingWrite>& outbox) {
    PendingSet pending;
    pending.reserve(outbox.size());
    for (const PendingWrite& write : outbox)
        pending.insert({write.entity.kind, write.entity.id});
    return pending;
}

bool isPending(const PendingSet& pending, EntityKind kind, std::string_view id) {
    return pending.contains(PendingLookup{kind, id});
}

// Removes the records that a full reply leaves out, except those with unsent writes.
template <class Record>
void dropLeftOut(RecordMap<Record>& table, const std::vector<Record>& records,
                 const PendingSet& pending, ChangeBuilder& changed) {
    // A first pull: nothing to remove, and no set of every id the reply holds to build.
    if (table.empty())
        return;
    const EntityKind kind = changed.table();
    std::unordered_set<std::string_view> sent;
    sent.reserve(records.size());
    for (const Record& record : records)
        sent.insert(record.id);
    std::erase_if(table, [&](const auto& entry) {
        if (sent.contains(entry.first) || isPending(pending, kind, entry.first))
            return false;
        changed.removed(entry.first);
        return true;
    });
}

template <class Record> bool isPurged(const Record& record) {
    if constexpr (requires { record.purged; })
        return record.purged;
    return false;
}

// Stores the reply's records that have no unsent write, marking each stored record that
// differs from the one it replaced. A purged record is not stored: its local copy goes.
template <class Record>
void storeUnlessPending(RecordMap<Record>& table, std::span<Record> records,
                        const PendingSet& pending, ChangeBuilder& changed) {
    const EntityKind kind = changed.table();
    for (Record& record : records) {
        if (isPending(pending, kind, record.id))
            continue;
        auto at = table.find(record.id);
        if (isPurged(record)) {
            if (at != table.end()) {
                changed.removed(record.id);
                table.erase(at);
            }
        } else if (at == table.end()) {
            changed.inserted(record.id);
            std::string id = record.id;
            table.emplace(std::move(id), std::move(record));
        } else if (at->second != record) {
            changed.updated(record.id);
            at->second = std::move(record);
        }
    }
}

// Frees the reply's records a step has stored or passed over, so that their memory goes back in
// that step, not all at once when the merge ends. A record moved into the table holds the old
// copy's strings then: a string moved into hands its old buffer to the one moved from.
template <class Record> void release(std::span<Record> records) {
    for (Record& record : records) {
        const Record gone = std::move(record);
    }
}

// Over the whole table: a purged record may also have come in as a write's reply.
template <class Record> void dropPurged(RecordMap<Record>& table, ChangeBuilder& changed) {
    if constexpr (requires(Record record) { record.purged; }) {
        std::erase_if(table, [&](const auto& entry) {
            if (!entry.second.purged)
                return false;
            changed.removed(entry.first);
            return true;
        });
    }
}

// Merges a reply's records of one kind into their table, without telling anyone: the caller
// announces `changed` once the merge is done. A full reply replaces everything except the
// records with unsent writes. The table is changed in place, so a record that stays keeps its
// address.
template <class Record>
void mergeTable(RecordMap<Record>& table, std::vector<Record>& records, const PendingSet& pending,
                bool full, ChangeBuilder& changed) {
    if (full)
        dropLeftOut(table, records, pending, changed);
    storeUnlessPending(table, std::span(records), pending, changed);
    dropPurged(table, changed);
}

// The next `count` records at the front of `left`, which keeps the rest.
template <class Record> std::span<Record> takeFront(std::span<Record>& left, std::size_t count) {
    const std::span<Record> front = left.first(std::min(count, left.size()));
    left = left.subspan(front.size());
    return front;
}

// Suspends until a later turn of the event loop, so that the input, posted events and timers
// (a repaint) that came meanwhile are handled first. A zero-interval timer, not a posted call
// (which QTimer::singleShot(0) is): with the GLib dispatcher a timer that has fired waits for
// the posted events to be sent, so a chain of posted calls would let timers in only after
// every other step.
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const {
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, [timer, waiting] {
            timer->deleteLater();
            waiting.resume();
        });
        timer->start(0);
    }
    void await_resume() const noexcept {}
};

template <class Record> std::optional<Record> decodeRecord(std::string_view bytes) {
    Decoded<Record> record = decodeJSON<Record>(bytes);
    if (!record)
        return std::nullopt;
    return std::move(*record);
}

SyncState stateAfter(const APIError& error) {
    if (error.kind() == APIError::Kind::transport)
        return SyncState::offline();
    if (error.isUnauthorized())
        return SyncState::unauthorized();
    return SyncState::failed(error.message());
}

} // namespace

QCoro::Task<void> QuilmStore::sync() {
    // An erased store belongs to a signed-out account: a sync queued before the erase, or asked
    // for after it, must not pull that account back.
    if (erased_)
        co_return;
    if (isSyncing_) {
        wantsResync_ = true;
        co_return;
    }
    isSyncing_ = true;
    const PassGuard guard(this);

    std::optional<APIError> failure;
    do {
        wantsResync_ = false;
        setSyncState(SyncState::syncing());
        failure = co_await pushOutbox();
        if (!guard.holds())
            co_return;
        if (failure)
            break;
        failure = co_await pullChanges();
        if (!guard.holds())
            co_return;
        if (failure)
            break;
    } while (wantsResync_ || !outbox_.empty());

    if (failure) {
        setSyncState(stateAfter(*failure));
    } else {
        setLastSyncedAt(now_());
        setSyncState(SyncState::idle());
    }
    isSyncing_ = false;
}

void QuilmStore::abandonSyncPass() {
    erased_ = true;
    if (!isSyncing_)
        return;
    // The suspended pass sees the erase when it resumes and ends without a trace; from here on
    // the store shows no pass running.
    isSyncing_ = false;
    wantsResync_ = false;
    setSyncState(SyncState::idle());
}

QCoro::Task<std::optional<APIError>> QuilmStore::pushOutbox() {
    const PassGuard guard(this);
    // The pass's own copy: the request may outlive the store.
    const APIClient client = client_;
    // Saved once when the pass ends, not after every write: a write that reached the server but
    // not the file is sent again after a crash, which the server takes as the same write.
    bool sent = false;
    std::optional<APIError> failure;
    while (!outbox_.empty()) {
        // A copy: the entry stays first in the outbox while it is in flight.
        const PendingWrite write = outbox_.front();
        auto reply = co_await client.perform(write);
        if (!guard.holds())
            co_return std::nullopt;
        if (!reply && !reply.error().isRejection()) {
            failure = std::move(reply.error());
            break;
        }
        sent = true;

        // By id, not by position: edits made meanwhile have appended entries.
        std::erase_if(outbox_, [&](const PendingWrite& entry) { return entry.id == write.id; });
        emit outboxChanged();
        if (reply) {
            applyServerCopy(*reply, write.entity);
        } else {
            // Refused for good: the next pull fetches everything, which brings back the server's
            // version of whatever the write touched.
            needsFullSync_ = true;
            setLastRejection(reply.error().message());
        }
    }
    if (sent)
        persist();
    co_return failure;
}

void QuilmStore::applyServerCopy(std::string_view bytes, const EntityRef& entity) {
    // A later change of the same record is still unsent; the server's copy would overwrite it.
    const bool pending = std::ranges::any_of(
        outbox_, [&](const PendingWrite& write) { return write.entity == entity; });
    if (pending)
        return;
    // A reply that is not the record (an empty 204, another shape) is left for the next pull.
    switch (entity.kind) {
    case EntityKind::task:
        if (auto task = decodeRecord<QuilmTask>(bytes))
            storeTask(std::move(*task));
        break;
    case EntityKind::project:
        if (auto project = decodeRecord<Project>(bytes)) {
            auto local = projects_.find(project->id);
            ChangeBuilder followed(EntityKind::task);
            if (local != projects_.end())
                followProjectTrashStamp(local->second, *project, followed);
            announce(followed.take());
            storeProject(std::move(*project));
        }
        break;
    case EntityKind::area:
        if (auto area = decodeRecord<Area>(bytes))
            storeArea(std::move(*area));
        break;
    case EntityKind::heading:
        if (auto heading = decodeRecord<Heading>(bytes))
            storeHeading(std::move(*heading));
        break;
    case EntityKind::trash:
        break;
    }
}

QCoro::Task<std::optional<APIError>> QuilmStore::pullChanges() {
    const PassGuard guard(this);
    const APIClient client = client_;
    APIResult<SyncResponse> reply = co_await client.sync(needsFullSync_ ? 0 : rev_);
    if (!guard.holds())
        co_return std::nullopt;
    if (!reply)
        co_return std::move(reply.error());

    // Built only now, so that records edited while the pull was in flight keep their versions.
    PendingSet pending = pendingSet(outbox_);
    const bool full = reply->full;
    ChangeBuilder tasks(EntityKind::task);
    ChangeBuilder projects(EntityKind::project);
    ChangeBuilder areas(EntityKind::area);
    ChangeBuilder headings(EntityKind::heading);
    const auto announceAll = [&] {
        // Once per table and step: the views redraw once, and a slot that edits finds every
        // record whole.
        for (ChangeBuilder* changed : {&tasks, &projects, &areas, &headings})
            announce(changed->take());
    };

    std::span<QuilmTask> unmerged(reply->tasks);
    const auto storeNext = [&] {
        const std::span<QuilmTask> next = takeFront(unmerged, mergeStep_);
        storeUnlessPending(tasks_, next, pending, tasks);
        release(next);
    };
    if (full)
        dropLeftOut(tasks_, reply->tasks, pending, tasks);
    // A long reply's first step holds the removals and the small tables, and its tasks come in
    // the steps that follow; a short reply is merged whole.
    if (unmerged.size() <= mergeStep_)
        storeNext();
    for (const Project& incoming : reply->projects) {
        auto local = projects_.find(incoming.id);
        if (local != projects_.end() && !isPending(pending, EntityKind::project, incoming.id))
            followProjectTrashStamp(local->second, incoming, tasks);
    }
    mergeTable(projects_, reply->projects, pending, full, projects);
    mergeTable(areas_, reply->areas, pending, full, areas);
    mergeTable(headings_, reply->headings, pending, full, headings);

    // The rest of a long reply's tasks go in steps, with the event loop run between them, so that
    // input waits for one step at most, never for the whole merge. Each step is announced and
    // saved on its own; the revision moves only after the last, so a snapshot saved between
    // steps asks for the whole reply again (a full one in full).
    if (full && !unmerged.empty())
        needsFullSync_ = true;
    while (!unmerged.empty()) {
        announceAll();
        persist();
        co_await NextTurn{};
        if (!guard.holds())
            co_return std::nullopt;
        // Again: edits made between the steps keep their versions too.
        pending = pendingSet(outbox_);
        storeNext();
    }
    dropPurged(tasks_, tasks);

    // Taken as it comes, even when lower: the server's revision is the one to ask from next.
    rev_ = reply->rev;
    needsFullSync_ = false;

    // The save that follows holds the whole merge.
    announceAll();
    persist();
    co_return std::nullopt;
}

} // namespace quilm
