#pragma once

// The account's data: the writes the app queues (create, change, trash, restore, empty the
// Trash) with the same cascades as the app's store, the pull of changes since a revision, and the
// task lists. Every record that changes in a write, cascades included, takes the account's next
// revision; a write that changes nothing keeps the revision.

#include "APIError.h"
#include "Clock.h"
#include "Storage.h"

#include "Model/Day.h"
#include "Model/Enums.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quilm::server {

// A reply written a piece at a time from one read transaction, so that it holds one piece in
// memory, not the whole account.
class PieceWriter {
public:
    virtual ~PieceWriter() = default;
    // Appends the next piece, `bytes` long or a little longer; false once the reply is complete.
    virtual bool next(std::string& out, std::size_t bytes) = 0;
};

// A SyncResponse.
class PullWriter final : public PieceWriter {
public:
    PullWriter(std::unique_ptr<RecordTransaction> tx, std::int64_t rev,
               std::optional<std::int64_t> since);

    bool next(std::string& out, std::size_t bytes) override;

private:
    std::unique_ptr<RecordTransaction> tx_;
    std::optional<std::int64_t> since_;
    std::string head_;
    std::size_t section_ = 0;
    // Declared after the transaction, so that it ends first.
    std::unique_ptr<RecordTransaction::JSONRows> rows_;
};

class Records {
public:
    static constexpr std::uint64_t defaultMaxAccountBytes = std::uint64_t{1} << 30;

    // `maxAccountBytes`: the most an account's record texts may take; a create or change that
    // would take it past that is refused with 507 and keeps nothing. Trashing, restoring and
    // emptying the Trash are never refused, so that a full account can make room.
    Records(Storage& storage, Clock clock, std::uint64_t maxAccountBytes = defaultMaxAccountBytes);

    // Each write answers the whole record in its JSON form.
    APIResult<std::string> create(RecordKind kind, std::string_view accountId,
                                  std::string_view body);
    APIResult<std::string> update(RecordKind kind, std::string_view accountId, std::string_view id,
                                  std::string_view body);
    APIResult<std::string> trash(RecordKind kind, std::string_view accountId, std::string_view id);
    // Tasks and projects only.
    APIResult<std::string> restore(RecordKind kind, std::string_view accountId,
                                   std::string_view id);
    APIResult<std::string> emptyTrash(std::string_view accountId);

    // A SyncResponse: the changes after `since`, or everything when there is no `since` or the
    // server can no longer answer from it.
    APIResult<std::string> sync(std::string_view accountId, std::optional<std::int64_t> since);
    // The same reply, to be written piece by piece.
    APIResult<std::unique_ptr<PullWriter>> pull(std::string_view accountId,
                                                std::optional<std::int64_t> since);

    // {"tasks": [...]}: the tasks of a list on `today` in the list's order, or every task.
    // Only what the order needs is held per task; the texts are read again as they are sent.
    APIResult<std::unique_ptr<PieceWriter>> tasks(std::string_view accountId,
                                                  std::optional<ListKind> list, const Day& today);

    // How long a purged record is still sent in deltas before the server forgets it.
    static constexpr std::chrono::hours tombstoneLife{24 * 30};

private:
    Storage& storage_;
    Clock clock_;
    std::uint64_t maxAccountBytes_;
};

} // namespace quilm::server
