// Task operations: creation, changes, status, trash and reordering.

#include "Store/QuilmStore.h"

#include "Model/Wire.h"
#include "Store/TextSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace quilm {

namespace {

// The task's current project, area and heading, the starting point that resolvePlacement changes.
Placement placementOf(const QuilmTask& task) {
    return {task.projectId, task.areaId, task.headingId};
}

} // namespace

// --- helpers ------------------------------------------------------------------------------

Placement QuilmStore::resolvePlacement(const TaskChanges& changes, const Placement& current) const {
    // Precedence is heading, then project, then area: a known heading returns at once with its own
    // project and no area, a set project returns with no area, and only then is the area looked
    // at.
    std::optional<std::string> heading = current.headingId;
    if (changes.headingId) {
        if (const auto& wanted = *changes.headingId) {
            auto found = headings_.find(*wanted);
            if (found != headings_.end())
                return {found->second.projectId, std::nullopt, *wanted};
            // A heading we do not know is ignored: the current heading stays.
        } else {
            // An explicit empty heading clears it, but the project stays unless the project change
            // below also clears it.
            heading.reset();
        }
    }

    std::optional<std::string> project = current.projectId;
    if (changes.projectId) {
        if (const auto& wanted = *changes.projectId) {
            // Moving to the project the task is already in keeps the heading worked out above. Any
            // other project drops it. Example: current {P1, none, H1} with projectId P1 gives {P1,
            // none, H1}, and with P2 gives {P2, none, none}.
            if (current.projectId == *wanted)
                return {*wanted, std::nullopt, heading};
            return {*wanted, std::nullopt, std::nullopt};
        }
        // Clearing the project clears the heading too, so no heading is left without its project.
        project.reset();
        heading.reset();
    }

    if (changes.areaId) {
        // Setting an area files the task straight in it, with no project or heading. Clearing the
        // area keeps the project and heading worked out above.
        if (const auto& wanted = *changes.areaId)
            return {std::nullopt, *wanted, std::nullopt};
        return {project, std::nullopt, heading};
    }
    // With no area change the current area stays, even when the project was just cleared.
    return {project, current.areaId, heading};
}

// Sends one of heading, project or area as the filing key, with the keys ahead of it sent as null.
// Example: {P1, none, none} gives headingId null and projectId P1 with no areaId key, and {none,
// none, none} gives all three as null.
void QuilmStore::placementBody(const Placement& placement, JSONValue::Object& body) {
    // A heading implies its project, which is then not sent.
    if (placement.headingId) {
        body["headingId"] = *placement.headingId;
        return;
    }
    body["headingId"] = nullptr;
    if (placement.projectId) {
        body["projectId"] = *placement.projectId;
        return;
    }
    body["projectId"] = nullptr;
    body["areaId"] = body::textOrNull(placement.areaId);
}

// Keeps input order and the first copy of each tag. Empty and repeated tags are skipped and do not
// count toward limits::tags.
std::vector<std::string> QuilmStore::normalizedTags(const std::vector<std::string>& tags) {
    std::vector<std::string> result;
    std::unordered_set<std::string> seen;
    for (const std::string& tag : tags) {
        if (result.size() == limits::tags)
            break;
        // Trimmed before the clamp so the length limit spends nothing on outer blanks, and trimmed
        // again since the clamped text may end in a space or tab.
        std::string trimmed(trimSpacesAndTabs(clampedText(trimSpacesAndTabs(tag), limits::tag)));
        // Duplicates are compared after trimming, so " a" and "a" count as one tag.
        if (trimmed.empty() || !seen.insert(trimmed).second)
            continue;
        result.push_back(std::move(trimmed));
    }
    return result;
}

// Items past limits::checklistItems are dropped from the end. Ids and done flags are kept as
// given.
std::vector<ChecklistItem> QuilmStore::limitedChecklist(std::vector<ChecklistItem> items) {
    if (items.size() > limits::checklistItems)
        items.resize(limits::checklistItems);
    for (ChecklistItem& item : items)
        item.title = clampedText(item.title, limits::checklistItemTitle);
    return items;
}

JSONValue QuilmStore::checklistJSON(const std::vector<ChecklistItem>& items) {
    JSONValue::Array array;
    array.reserve(items.size());
    for (const ChecklistItem& item : items) {
        array.emplace_back(JSONValue::Object{
            {"id", item.id},
            {"title", item.title},
            {"done", item.done},
        });
    }
    return array;
}

// Unknown ids give no position, which the reordering code reads as no neighbour on that side.
// Trashed tasks still answer, since they stay in tasks_ until the trash is emptied.
std::optional<double> QuilmStore::position(std::string_view id) const {
    auto found = tasks_.find(id);
    if (found == tasks_.end())
        return std::nullopt;
    return found->second.position;
}

// --- creation and changes -----------------------------------------------------------------

QuilmTask QuilmStore::addTask(const TaskDraft& draft) {
    // The draft's placement goes through the same rules as a change, starting from no placement.
    // An unknown heading is ignored, and a known one brings its project.
    TaskChanges placementChanges;
    if (draft.projectId)
        placementChanges.projectId = draft.projectId;
    if (draft.areaId)
        placementChanges.areaId = draft.areaId;
    if (draft.headingId)
        placementChanges.headingId = draft.headingId;
    const Placement placement = resolvePlacement(placementChanges, Placement{});
    // Filed means in a project or an area. A known heading counts, since it sets the project.
    const bool filed = placement.projectId || placement.areaId;

    // With no when given, a filed task starts in anytime and an unfiled one in the Inbox.
    const WhenInput when = draft.when.value_or(filed ? WhenInput::anytime() : WhenInput::inbox());
    ResolvedWhen resolved = when.resolved(today_);
    // One stamp serves both creation and update time, so a new task has them equal.
    const std::string stamp = nowStamp();

    QuilmTask task;
    task.id = makeID();
    task.title = clampedText(draft.title, limits::title);
    task.notes = clampedText(draft.notes, limits::notes);
    task.status = TaskStatus::open;
    task.when = resolved.when;
    task.scheduledFor = std::move(resolved.scheduledFor);
    task.deadline = draft.deadline;
    task.projectId = placement.projectId;
    task.areaId = placement.areaId;
    task.headingId = placement.headingId;
    task.tags = normalizedTags(draft.tags);
    // Each step gets a new id and starts not done. The limits on count and title length are
    // applied right after.
    for (const std::string& title : draft.checklist)
        task.checklist.push_back(ChecklistItem{makeID(), title, false});
    task.checklist = limitedChecklist(std::move(task.checklist));
    task.position = nowPosition();
    task.createdAt = stamp;
    task.updatedAt = stamp;

    JSONValue::Object body{
        {"id", task.id},
        {"title", task.title},
        {"notes", task.notes},
        {"when", body::when(task.when, task.scheduledFor)},
        {"deadline", body::dayOrNull(task.deadline)},
        {"tags", JSONValue::stringArray(task.tags)},
        {"checklist", checklistJSON(task.checklist)},
        {"position", task.position},
    };
    // Unfiled tasks send no placement keys at all. Filed ones send them by placementBody's rules.
    if (filed)
        placementBody(placement, body);

    // The task is stored locally before the write is queued, and the POST body holds the already
    // clamped and normalized fields.
    storeTask(task);
    queueWrite("POST", paths::tasks, JSONValue(std::move(body)), EntityKind::task, task.id);
    return task;
}

void QuilmStore::applyFieldChanges(const TaskChanges& changes, QuilmTask& task,
                                   JSONValue::Object& body) const {
    // Tags and checklist are normalized as in addTask, and the body carries the normalized values,
    // not the raw change.
    body::applyTitleNotesDeadline(changes, task, body);
    if (changes.tags) {
        task.tags = normalizedTags(*changes.tags);
        body["tags"] = JSONValue::stringArray(task.tags);
    }
    if (changes.checklist) {
        task.checklist = limitedChecklist(*changes.checklist);
        body["checklist"] = checklistJSON(task.checklist);
    }
    if (changes.position) {
        task.position = *changes.position;
        body["position"] = task.position;
    }
}

void QuilmStore::applyWhenAndPlacement(const TaskChanges& changes, QuilmTask& task,
                                       JSONValue::Object& body) const {
    // Any of the three placement fields being set means the whole placement is worked out again
    // and all its keys are sent. This happens even when it comes out unchanged, as with an unknown
    // heading alone.
    const bool placementSet = changes.projectId || changes.areaId || changes.headingId;
    if (placementSet) {
        Placement placement = resolvePlacement(changes, placementOf(task));
        task.projectId = placement.projectId;
        task.areaId = placement.areaId;
        task.headingId = placement.headingId;
        placementBody(placement, body);
    }
    // An explicit when always wins. Otherwise a task that this change files into a project or area
    // leaves the Inbox, keeping its scheduledFor.
    if (changes.when) {
        ResolvedWhen resolved = changes.when->resolved(today_);
        task.when = resolved.when;
        task.scheduledFor = std::move(resolved.scheduledFor);
        body["when"] = body::when(task.when, task.scheduledFor);
    } else if (placementSet && task.when == Bucket::inbox && (task.projectId || task.areaId)) {
        // A task filed into a project or an area leaves the Inbox.
        task.when = Bucket::anytime;
        body["when"] = body::when(task.when, task.scheduledFor);
    }
}

void QuilmStore::updateTask(std::string_view id, const TaskChanges& changes) {
    // Unknown ids change nothing and queue no write.
    auto found = tasks_.find(id);
    if (found == tasks_.end())
        return;
    const QuilmTask& old = found->second;
    QuilmTask task = old;
    JSONValue::Object body;

    // Changes are applied to a copy in a fixed order: fields, then placement and when, then
    // status. The stored task stays untouched until the end.
    applyFieldChanges(changes, task, body);
    applyWhenAndPlacement(changes, task, body);
    // Setting the status a task already has is skipped, so completedAt keeps its first stamp.
    // Leaving open stamps completedAt, and reopening clears it.
    if (changes.status && *changes.status != task.status) {
        task.status = *changes.status;
        if (task.status == TaskStatus::open)
            task.completedAt.reset();
        else
            task.completedAt = nowStamp();
        body["status"] = toString(task.status);
    }

    // A change that leaves the task as it was (the same tags after normalizing, the same position)
    // writes nothing and does not touch updatedAt. This is why updatedAt is set only after the
    // comparison.
    if (task == old)
        return;
    task.updatedAt = nowStamp();
    // The id is copied because task is moved into storeTask before queueWrite needs it.
    const std::string taskID = task.id;
    storeTask(std::move(task));
    // The PATCH body holds only the keys of fields this change set.
    queueWrite("PATCH", paths::record(EntityKind::task, taskID), JSONValue(std::move(body)),
               EntityKind::task, taskID);
}

// Goes through updateTask, so setting the current status is a no-op.
void QuilmStore::setStatus(TaskStatus status, std::string_view taskID) {
    TaskChanges changes;
    changes.status = status;
    updateTask(taskID, changes);
}

// --- trash --------------------------------------------------------------------------------

void QuilmStore::trashTask(std::string_view id) {
    auto found = tasks_.find(id);
    // Unknown tasks and tasks already in the trash are left alone, so trashing twice writes once.
    if (found == tasks_.end() || found->second.deletedAt)
        return;
    // Trashing only stamps deletedAt. The task stays in tasks_ until emptyTrash removes it.
    QuilmTask task = found->second;
    task.deletedAt = nowStamp();
    task.updatedAt = nowStamp();
    const std::string taskID = task.id;
    storeTask(std::move(task));
    // The DELETE carries no body, only the record path.
    queueWrite("DELETE", paths::record(EntityKind::task, taskID), std::nullopt, EntityKind::task,
               taskID);
}

void QuilmStore::restoreTask(std::string_view id) {
    auto found = tasks_.find(id);
    // Only trashed tasks are restored. Other ids are left alone.
    if (found == tasks_.end() || !found->second.deletedAt)
        return;
    QuilmTask task = found->second;
    task.deletedAt.reset();
    task.updatedAt = nowStamp();
    const std::string taskID = task.id;
    storeTask(std::move(task));
    // Restoring is a POST to the record's restore path, not a PATCH of deletedAt.
    queueWrite("POST", paths::restore(EntityKind::task, taskID), std::nullopt, EntityKind::task,
               taskID);
}

void QuilmStore::emptyTrash() {
    if (trashIsEmpty())
        return;
    // Each table notifies only when something was removed from it.
    auto removeTrashed = [this](auto& table, EntityKind kind) {
        StoreChange change;
        change.table = kind;
        // Removes each trashed record and collects its id in the same pass, so the change lists
        // exactly the ids erased.
        std::erase_if(table, [&](const auto& entry) {
            if (!entry.second.deletedAt)
                return false;
            change.removed.push_back(entry.first);
            return true;
        });
        announce(std::move(change));
    };
    // Only the task and project tables are purged here.
    removeTrashed(tasks_, EntityKind::task);
    removeTrashed(projects_, EntityKind::project);
    // One request empties the trash as a whole, queued after both tables are purged.
    queueWrite("POST", paths::emptyTrash, std::nullopt, EntityKind::trash, "trash");
}

// --- reordering ---------------------------------------------------------------------------

void QuilmStore::moveTask(std::string_view id, std::optional<std::string> after,
                          std::optional<std::string> before) {
    // Moving a task next to itself is ignored.
    if ((after && *after == id) || (before && *before == id))
        return;
    // A neighbour id that is absent or unknown leaves that side open.
    const std::optional<double> above = after ? position(*after) : std::nullopt;
    const std::optional<double> below = before ? position(*before) : std::nullopt;
    const double now = nowPosition();

    double newPosition = now;
    // Between two neighbours the task takes their midpoint, so 1024 and 2048 give 1536. With one
    // neighbour it goes 1024 past it, and with none it takes nowPosition().
    if (above && below)
        newPosition = (*above + *below) * 0.5;
    else if (above)
        newPosition = *above + 1024;
    else if (below)
        newPosition = *below - 1024;

    TaskChanges changes;
    changes.position = newPosition;
    // Goes through updateTask, so an unknown id or an unchanged position writes nothing.
    updateTask(id, changes);
}

// `from` holds indices into `shown`, and `to` is the row the moved tasks are dropped before,
// counted in `shown` before anything is removed.
void QuilmStore::moveTasks(const std::vector<QuilmTask>& shown, const std::set<std::size_t>& from,
                           std::size_t to) {
    std::vector<std::string> order;
    order.reserve(shown.size());
    for (const QuilmTask& task : shown)
        order.push_back(task.id);

    std::vector<std::string> moving;
    // shift counts the moved rows above the drop point, since taking them out moves that point up
    // by as many rows.
    std::size_t shift = 0;
    for (std::size_t index : from) {
        // Indices outside the shown rows name no task.
        if (index >= order.size())
            continue;
        // The set's order keeps the moved rows in their shown order.
        moving.push_back(order[index]);
        if (index < to)
            ++shift;
    }
    if (moving.empty())
        return;

    std::vector<std::string> reordered;
    reordered.reserve(order.size());
    for (std::size_t index = 0; index < order.size(); ++index) {
        if (!from.contains(index))
            reordered.push_back(order[index]);
    }
    // Example: rows A B C D E, from {0, 1}, to 4. Then shift is 2, the rest is C D E and insertAt
    // is 2, giving C D A B E. A `to` past the end clamps to the end.
    const std::size_t insertAt = std::min(to >= shift ? to - shift : 0, reordered.size());
    reordered.insert(reordered.begin() + static_cast<std::ptrdiff_t>(insertAt), moving.begin(),
                     moving.end());
    // A drop that leaves the order as it was writes nothing.
    if (reordered == order)
        return;

    // The moved rows now stand together. They are spread between the rows that stay just above
    // and below them, read before any of them is written, so that the list shows exactly the
    // asked order whatever order the writes go in. When those two rows leave no room (equal
    // positions, or a gap worn down to nothing by earlier moves), the rows below join the
    // spread until there is room.
    const std::size_t first = insertAt;
    const std::optional<double> above = first > 0 ? position(reordered[first - 1]) : std::nullopt;
    std::vector<double> spread;
    // Each pass widens the range by one row below. It ends at the latest once no row is left
    // below, where the open side always yields positions.
    for (std::size_t end = first + moving.size(); spread.empty(); ++end) {
        const std::optional<double> below =
            end < reordered.size() ? position(reordered[end]) : std::nullopt;
        // end - first is the number of rows given new positions: the moved rows plus any rows
        // below that joined.
        spread = spreadPositions(above, below, end - first);
    }
    for (std::size_t offset = 0; offset < spread.size(); ++offset) {
        TaskChanges changes;
        changes.position = spread[offset];
        // Rows that joined from below are rewritten too, each through updateTask.
        updateTask(reordered[first + offset], changes);
    }
}

std::vector<double> QuilmStore::spreadPositions(std::optional<double> above,
                                                std::optional<double> below,
                                                std::size_t count) const {
    // Returns count positions, rising and strictly between the neighbours, or an empty vector when
    // two neighbours leave no room.
    std::vector<double> positions(count);
    auto strictlyBetween = [&] {
        // A missing upper neighbour counts as minus infinity, so on that side only the rising
        // order is checked.
        double last = above ? *above : -std::numeric_limits<double>::infinity();
        for (double position : positions) {
            if (!(position > last))
                return false;
            last = position;
        }
        return !below || last < *below;
    };
    const double rows = static_cast<double>(count);
    if (above && below) {
        // The gap is split evenly: above 10, below 20 and four rows give step 2 and positions 12,
        // 14, 16, 18. If rounding in a tiny gap or a below not greater than above breaks the
        // order, the check fails and the result is cleared.
        const double step = (*below - *above) / (rows + 1);
        for (std::size_t n = 0; n < count; ++n)
            positions[n] = *above + step * static_cast<double>(n + 1);
        if (!strictlyBetween())
            positions.clear();
        return positions;
    }
    // Open on one side (or both): steps of 1024 from the neighbour, wider where the positions
    // are too large for that step to tell them apart.
    for (double step = 1024; std::isfinite(step); step *= 2) {
        for (std::size_t n = 0; n < count; ++n) {
            const double index = static_cast<double>(n);
            // From above the rows go upward, from below they end one step before it, and with
            // neither they start at nowPosition().
            positions[n] = above   ? *above + step * (index + 1)
                           : below ? *below - step * (rows - index)
                                   : nowPosition() + step * index;
        }
        if (strictlyBetween())
            return positions;
    }
    // If every finite step failed, the last try is returned as it is. So the open case never
    // returns empty for a nonzero count, which is what lets moveTasks' widening loop end.
    return positions;
}

} // namespace quilm
