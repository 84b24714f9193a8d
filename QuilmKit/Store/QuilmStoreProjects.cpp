// Project, area and heading operations. Each queues one write about the record it changes; the
// tasks and projects that hang on that record follow locally only.

#include "Store/QuilmStore.h"

#include "Model/Wire.h"

#include <algorithm>

namespace quilm {

namespace {

// Renames one record of a table; an unknown id or an unchanged title does nothing.
template <class Record, class Store, class Queue>
void renameRecord(const RecordMap<Record>& table, std::string_view id, std::string title,
                  std::string stamp, Store store, Queue queue) {
    // Clamping first makes the unchanged test compare what would be stored, so a new title equal
    // to the stored one within limits::title queues nothing.
    title = clampedText(title, limits::title);
    auto found = table.find(id);
    if (found == table.end() || found->second.title == title)
        return;
    // The change is made on a copy; the table itself only changes when `store` is called.
    Record record = found->second;
    record.title = std::move(title);
    record.updatedAt = std::move(stamp);
    // Id and title are copied out before `record` is moved into `store`, since the moved-from
    // record can't be read after.
    const std::string recordID = record.id;
    const std::string newTitle = record.title;
    store(std::move(record));
    // The body carries only the title; updatedAt stays local.
    queue(recordID, JSONValue::Object{{"title", newTitle}});
}

// Marks a live record trashed with the stamp and stores it. Gives the record's id, or nothing
// when the id is unknown or the record is already trashed.
template <class Record, class Store>
std::optional<std::string> trashRecord(const RecordMap<Record>& table, std::string_view id,
                                       const std::string& stamp, Store store) {
    auto found = table.find(id);
    // An already trashed record keeps its first stamp, which restoreProject uses to find the tasks
    // that went to the Trash with it.
    if (found == table.end() || found->second.deletedAt)
        return std::nullopt;
    Record record = found->second;
    record.deletedAt = stamp;
    record.updatedAt = stamp;
    std::string recordID = record.id;
    store(std::move(record));
    return recordID;
}

// Changes, in place, every record of a table that `matches`, and names them. Callers announce
// the change once after the walk, so an observer that reads the table never sees it mid-walk.
template <class Record, class Matches, class Change>
StoreChange changeWhere(RecordMap<Record>& table, EntityKind kind, Matches matches, Change change) {
    StoreChange changed;
    changed.table = kind;
    // Records change directly in the table, with no store call, and `updated` lists their ids in
    // the table's walk order.
    for (auto& [id, record] : table) {
        if (matches(record)) {
            change(record);
            changed.updated.push_back(id);
        }
    }
    return changed;
}

// Clears a reference to a trashed record from every record of a table that holds it.
template <class Record>
StoreChange detach(RecordMap<Record>& table, EntityKind kind,
                   std::optional<std::string> Record::*field, const std::string& id,
                   const std::string& stamp) {
    // A record whose field is empty never equals `id`, so only records pointing at the trashed one
    // change.
    return changeWhere(
        table, kind, [&](const Record& record) { return record.*field == id; },
        [&](Record& record) {
            (record.*field).reset();
            // Each detached record takes the trash stamp as its updatedAt, and no write is queued
            // for it.
            record.updatedAt = stamp;
        });
}

} // namespace

// --- projects -----------------------------------------------------------------------------

Project QuilmStore::addProject(std::string title, std::optional<std::string> areaId) {
    // One stamp serves both createdAt and updatedAt, so a new project's two times are equal.
    const std::string stamp = nowStamp();
    Project project;
    project.id = makeID();
    project.title = clampedText(title, limits::title);
    project.status = TaskStatus::open;
    project.when = Bucket::anytime;
    project.areaId = std::move(areaId);
    project.position = nowPosition();
    project.createdAt = stamp;
    project.updatedAt = stamp;

    // Status and when are not in the body; only id, title, area and position go with the POST.
    JSONValue::Object body{
        {"id", project.id},
        {"title", project.title},
        {"areaId", body::textOrNull(project.areaId)},
        {"position", project.position},
    };
    // Stored locally before its write is queued; the returned copy has the same id as the queued
    // write.
    storeProject(project);
    queueWrite("POST", paths::projects, JSONValue(std::move(body)), EntityKind::project,
               project.id);
    return project;
}

void QuilmStore::updateProject(std::string_view id, const ProjectChanges& changes) {
    // An unknown id changes nothing and queues nothing.
    auto found = projects_.find(id);
    if (found == projects_.end())
        return;
    // `old` stays untouched for the no-change test below.
    const Project old = found->second;
    Project project = old;
    JSONValue::Object body;

    body::applyTitleNotesDeadline(changes, project, body);
    if (changes.areaId) {
        project.areaId = *changes.areaId;
        // The body may carry a field whose value didn't change; the whole-project test below still
        // stops the write when nothing differs.
        body["areaId"] = body::textOrNull(project.areaId);
    }
    // An inbox `when` is ignored for projects; any other kind is resolved against today_ into a
    // bucket and a scheduled date.
    if (changes.when && changes.when->kind() != WhenInput::Kind::inbox) {
        ResolvedWhen resolved = changes.when->resolved(today_);
        project.when = resolved.when;
        project.scheduledFor = std::move(resolved.scheduledFor);
        body["when"] = body::when(project.when, project.scheduledFor);
    }
    // A status equal to the current one is skipped, so completedAt is not restamped.
    if (changes.status && *changes.status != project.status) {
        project.status = *changes.status;
        body["status"] = toString(project.status);
        if (project.status == TaskStatus::open) {
            // Reopening clears completedAt but leaves the tasks that closing shut as they are.
            project.completedAt.reset();
        } else {
            project.completedAt = nowStamp();
            // The project's open live tasks take the same status locally; the server gets only the
            // project's PATCH.
            closeOpenTasks(project.id, project.status);
        }
    }

    // Compared before updatedAt is set, so the new stamp alone can't make a project look changed;
    // an edit that changes nothing stores and sends nothing.
    if (project == old)
        return;
    // This stamp comes from a later nowStamp call than completedAt, so the two may differ.
    project.updatedAt = nowStamp();
    const std::string projectId = project.id;
    storeProject(std::move(project));
    queueWrite("PATCH", paths::record(EntityKind::project, projectId), JSONValue(std::move(body)),
               EntityKind::project, projectId);
}

// One stamp for every task closed, taken once before the walk.
void QuilmStore::closeOpenTasks(std::string_view projectId, TaskStatus status) {
    const std::string stamp = nowStamp();
    StoreChange changed = changeWhere(
        tasks_, EntityKind::task,
        [&](const QuilmTask& task) {
            // Finished and trashed tasks keep their status and stamps.
            return task.projectId == projectId && task.status == TaskStatus::open &&
                   !task.deletedAt;
        },
        [&](QuilmTask& task) {
            task.status = status;
            task.completedAt = stamp;
            task.updatedAt = stamp;
        });
    // One announcement covers all the closed tasks.
    announce(std::move(changed));
}

void QuilmStore::trashProject(std::string_view id) {
    // The stamp is how a restore finds the tasks this trash takes, so it must differ from that of
    // any of the project's tasks trashed on their own (in this very millisecond, say).
    QDateTime at = now_();
    std::string stamp = stampOf(at);
    // Example: a task of this project trashed on its own at stamp S, then the project trashed in
    // the same millisecond, first gives S; the loop steps to S plus 1 ms and tests again until no
    // task of the project holds that stamp.
    while (std::ranges::any_of(tasks_, [&](const auto& entry) {
        return entry.second.projectId == id && entry.second.deletedAt == stamp;
    })) {
        at = at.addMSecs(1);
        stamp = stampOf(at);
    }
    const auto trashed =
        trashRecord(projects_, id, stamp, [this](Project p) { storeProject(std::move(p)); });
    // Unknown or already trashed: the tasks are left untouched and no DELETE is queued.
    if (!trashed)
        return;
    // A reference into `trashed`, which outlives every use below.
    const std::string& projectId = *trashed;

    // The project's tasks go to the Trash with the same stamp, so a restore can find them.
    StoreChange changed = changeWhere(
        tasks_, EntityKind::task,
        [&](const QuilmTask& task) { return task.projectId == projectId && !task.deletedAt; },
        [&](QuilmTask& task) {
            // Only live tasks are stamped; a task trashed earlier keeps its own stamp and so stays
            // in the Trash on restore.
            task.deletedAt = stamp;
            task.updatedAt = stamp;
        });
    announce(std::move(changed));
    // The DELETE has no body and names only the project; the tasks' trash is local.
    queueWrite("DELETE", paths::record(EntityKind::project, projectId), std::nullopt,
               EntityKind::project, projectId);
}

void QuilmStore::restoreProject(std::string_view id) {
    auto found = projects_.find(id);
    // Unknown or live projects do nothing.
    if (found == projects_.end() || !found->second.deletedAt)
        return;
    Project project = found->second;
    // Copied before the reset below, since it is the key for finding the tasks to bring back.
    const std::string trashedAt = *project.deletedAt;
    const std::string stamp = nowStamp();
    project.deletedAt.reset();
    project.updatedAt = stamp;
    const std::string projectId = project.id;
    storeProject(std::move(project));

    // Tasks trashed at another moment stay in the Trash.
    StoreChange changed = changeWhere(
        tasks_, EntityKind::task,
        [&](const QuilmTask& task) {
            // Only tasks holding exactly the project's trash stamp return; in trashProject's
            // example, the task trashed on its own at S stays in the Trash.
            return task.projectId == projectId && task.deletedAt == trashedAt;
        },
        [&](QuilmTask& task) {
            task.deletedAt.reset();
            task.updatedAt = stamp;
        });
    announce(std::move(changed));
    // A POST to the restore path with no body; the tasks' restore is local.
    queueWrite("POST", paths::restore(EntityKind::project, projectId), std::nullopt,
               EntityKind::project, projectId);
}

// --- areas --------------------------------------------------------------------------------

Area QuilmStore::addArea(std::string title) {
    // Areas get no status or schedule; one stamp serves both times.
    const std::string stamp = nowStamp();
    Area area;
    area.id = makeID();
    area.title = clampedText(title, limits::title);
    area.position = nowPosition();
    area.createdAt = stamp;
    area.updatedAt = stamp;

    JSONValue::Object body{
        {"id", area.id},
        {"title", area.title},
        {"position", area.position},
    };
    storeArea(area);
    queueWrite("POST", paths::areas, JSONValue(std::move(body)), EntityKind::area, area.id);
    return area;
}

void QuilmStore::renameArea(std::string_view id, std::string title) {
    // nowStamp is taken even when the rename turns out to change nothing.
    renameRecord(
        areas_, id, std::move(title), nowStamp(), [this](Area area) { storeArea(std::move(area)); },
        [this](const std::string& areaId, JSONValue::Object body) {
            queueWrite("PATCH", paths::record(EntityKind::area, areaId), JSONValue(std::move(body)),
                       EntityKind::area, areaId);
        });
}

void QuilmStore::trashArea(std::string_view id) {
    // The same stamp goes on the area and on every project and task detached from it.
    const std::string stamp = nowStamp();
    const auto trashed =
        trashRecord(areas_, id, stamp, [this](Area a) { storeArea(std::move(a)); });
    if (!trashed)
        return;
    const std::string& areaId = *trashed;

    // The area's projects and tasks stay live, without an area.
    announce(detach(projects_, EntityKind::project, &Project::areaId, areaId, stamp));
    // Projects and tasks are announced as two separate changes, projects first.
    announce(detach(tasks_, EntityKind::task, &QuilmTask::areaId, areaId, stamp));
    // Only the area's DELETE is queued; the detached records send nothing.
    queueWrite("DELETE", paths::record(EntityKind::area, areaId), std::nullopt, EntityKind::area,
               areaId);
}

// --- headings -----------------------------------------------------------------------------

Heading QuilmStore::addHeading(std::string title, std::string projectId) {
    const std::string stamp = nowStamp();
    Heading heading;
    heading.id = makeID();
    // The project id is taken as given and not looked up in projects_.
    heading.projectId = std::move(projectId);
    heading.title = clampedText(title, limits::title);
    heading.position = nowPosition();
    heading.createdAt = stamp;
    heading.updatedAt = stamp;

    JSONValue::Object body{
        {"id", heading.id},
        {"projectId", heading.projectId},
        {"title", heading.title},
        {"position", heading.position},
    };
    storeHeading(heading);
    queueWrite("POST", paths::headings, JSONValue(std::move(body)), EntityKind::heading,
               heading.id);
    return heading;
}

void QuilmStore::renameHeading(std::string_view id, std::string title) {
    renameRecord(
        headings_, id, std::move(title), nowStamp(),
        [this](Heading heading) { storeHeading(std::move(heading)); },
        [this](const std::string& headingId, JSONValue::Object body) {
            queueWrite("PATCH", paths::record(EntityKind::heading, headingId),
                       JSONValue(std::move(body)), EntityKind::heading, headingId);
        });
}

void QuilmStore::trashHeading(std::string_view id) {
    const std::string stamp = nowStamp();
    const auto trashed =
        trashRecord(headings_, id, stamp, [this](Heading h) { storeHeading(std::move(h)); });
    if (!trashed)
        return;
    const std::string& headingId = *trashed;

    // The tasks stay in the project, outside any heading.
    announce(detach(tasks_, EntityKind::task, &QuilmTask::headingId, headingId, stamp));
    // The tasks' cleared headingId stays local; only the heading's DELETE is queued.
    queueWrite("DELETE", paths::record(EntityKind::heading, headingId), std::nullopt,
               EntityKind::heading, headingId);
}

} // namespace quilm
