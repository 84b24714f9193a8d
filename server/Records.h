#pragma once

// The account's data: the writes the app queues (create, change, trash, restore, empty the
// Trash) with the same cascades as the app's store, the pull of changes since a revision, and the
// task lists. Every record that changes in a write, cascades included, takes the account's next
// revision; a write that changes nothing keeps the revision.

#include "ApiError.h"
#include "Clock.h"
#include "Storage.h"

#include "Model/Day.h"
#include "Model/Enums.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quilm::server {

class Records {
public:
    Records(Storage& storage, Clock clock);

    // Each write answers the whole record in its JSON form.
    ApiResult<std::string> create(RecordKind kind, std::string_view accountId,
                                  std::string_view body);
    ApiResult<std::string> update(RecordKind kind, std::string_view accountId, std::string_view id,
                                  std::string_view body);
    ApiResult<std::string> trash(RecordKind kind, std::string_view accountId, std::string_view id);
    // Tasks and projects only.
    ApiResult<std::string> restore(RecordKind kind, std::string_view accountId,
                                   std::string_view id);
    ApiResult<std::string> emptyTrash(std::string_view accountId);

    // A SyncResponse: the changes after `since`, or everything when there is no `since` or the
    // server can no longer answer from it.
    ApiResult<std::string> sync(std::string_view accountId, std::optional<std::int64_t> since);

    // {"tasks": [...]}: the tasks of a list on `today` in the list's order, or every task.
    ApiResult<std::string> tasks(std::string_view accountId, std::optional<ListKind> list,
                                 const Day& today);

    // How long a purged record is still sent in deltas before the server forgets it.
    static constexpr std::chrono::hours tombstoneLife{24 * 30};

private:
    Storage& storage_;
    Clock clock_;
};

} // namespace quilm::server
