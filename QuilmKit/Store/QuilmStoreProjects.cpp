// Project, area and heading operations. Each queues one write about the record it changes; the
// tasks and projects that hang on that record follow locally only.

#include "Store/QuilmStore.h"

#include "Store/BodyValues.h"

namespace quilm {

namespace {

std::string recordPath(std::string_view collection, std::string_view id) {
    std::string path(collection);
    path += '/';
    path += id;
    return path;
}

// Renames one record of a table; an unknown id or an unchanged title does nothing.
template <class Record, class Store, class Queue>
void renameRecord(const RecordMap<Record>& table, std::string_view id, std::string title,
                  std::string stamp, Store store, Queue queue) {
    auto found = table.find(id);
    if (found == table.end() || found->second.title == title)
        return;
    Record record = found->second;
    record.title = std::move(title);
    record.updatedAt = std::move(stamp);
    const std::string recordId = record.id;
    const std::string newTitle = record.title;
    store(std::move(record));
    queue(recordId, JSONValue::Object{{"title", newTitle}});
}

} // namespace

// --- projects -----------------------------------------------------------------------------

Project QuilmStore::addProject(std::string title, std::optional<std::string> areaId) {
    const std::string stamp = nowStamp();
    Project project;
    project.id = makeID();
    project.title = std::move(title);
    project.status = TaskStatus::open;
    project.when = Bucket::anytime;
    project.areaId = std::move(areaId);
    project.position = nowPosition();
    project.createdAt = stamp;
    project.updatedAt = stamp;

    JSONValue::Object body{
        {"id", project.id},
        {"title", project.title},
        {"areaId", body::textOrNull(project.areaId)},
        {"position", project.position},
    };
    storeProject(project);
    queueWrite("POST", "/v1/projects", JSONValue(std::move(body)), EntityKind::project, project.id);
    return project;
}

void QuilmStore::updateProject(std::string_view id, const ProjectChanges& changes) {
    auto found = projects_.find(id);
    if (found == projects_.end())
        return;
    const Project old = found->second;
    Project project = old;
    JSONValue::Object body;

    if (changes.title) {
        project.title = *changes.title;
        body["title"] = project.title;
    }
    if (changes.notes) {
        project.notes = *changes.notes;
        body["notes"] = project.notes;
    }
    if (changes.deadline) {
        project.deadline = *changes.deadline;
        body["deadline"] = body::dayOrNull(project.deadline);
    }
    if (changes.areaId) {
        project.areaId = *changes.areaId;
        body["areaId"] = body::textOrNull(project.areaId);
    }
    if (changes.when && changes.when->kind() != WhenInput::Kind::inbox) {
        ResolvedWhen resolved = changes.when->resolved(today_);
        project.when = resolved.when;
        project.scheduledFor = std::move(resolved.scheduledFor);
        body["when"] = body::when(project.when, project.scheduledFor);
    }
    if (changes.status && *changes.status != project.status) {
        project.status = *changes.status;
        body["status"] = toString(project.status);
        if (project.status == TaskStatus::open) {
            project.completedAt.reset();
        } else {
            project.completedAt = nowStamp();
            closeOpenTasks(project.id, project.status);
        }
    }

    if (project == old)
        return;
    project.updatedAt = nowStamp();
    const std::string projectId = project.id;
    storeProject(std::move(project));
    queueWrite("PATCH", recordPath("/v1/projects", projectId), JSONValue(std::move(body)),
               EntityKind::project, projectId);
}

void QuilmStore::closeOpenTasks(std::string_view projectId, TaskStatus status) {
    const std::string stamp = nowStamp();
    for (auto& [id, task] : tasks_) {
        if (task.projectId == projectId && task.status == TaskStatus::open && !task.deletedAt) {
            task.status = status;
            task.completedAt = stamp;
            task.updatedAt = stamp;
            emit tasksChanged();
        }
    }
}

void QuilmStore::trashProject(std::string_view id) {
    auto found = projects_.find(id);
    if (found == projects_.end() || found->second.deletedAt)
        return;
    const std::string stamp = nowStamp();
    Project project = found->second;
    project.deletedAt = stamp;
    project.updatedAt = stamp;
    const std::string projectId = project.id;
    storeProject(std::move(project));

    // The project's tasks go to the Trash with the same stamp, so a restore can find them.
    for (auto& [taskId, task] : tasks_) {
        if (task.projectId == projectId && !task.deletedAt) {
            task.deletedAt = stamp;
            task.updatedAt = stamp;
            emit tasksChanged();
        }
    }
    queueWrite("DELETE", recordPath("/v1/projects", projectId), std::nullopt, EntityKind::project,
               projectId);
}

void QuilmStore::restoreProject(std::string_view id) {
    auto found = projects_.find(id);
    if (found == projects_.end() || !found->second.deletedAt)
        return;
    Project project = found->second;
    const std::string trashedAt = *project.deletedAt;
    const std::string stamp = nowStamp();
    project.deletedAt.reset();
    project.updatedAt = stamp;
    const std::string projectId = project.id;
    storeProject(std::move(project));

    // Tasks trashed at another moment stay in the Trash.
    for (auto& [taskId, task] : tasks_) {
        if (task.projectId == projectId && task.deletedAt == trashedAt) {
            task.deletedAt.reset();
            task.updatedAt = stamp;
            emit tasksChanged();
        }
    }
    queueWrite("POST", recordPath("/v1/projects", projectId) + "/restore", std::nullopt,
               EntityKind::project, projectId);
}

// --- areas --------------------------------------------------------------------------------

Area QuilmStore::addArea(std::string title) {
    const std::string stamp = nowStamp();
    Area area;
    area.id = makeID();
    area.title = std::move(title);
    area.position = nowPosition();
    area.createdAt = stamp;
    area.updatedAt = stamp;

    JSONValue::Object body{
        {"id", area.id},
        {"title", area.title},
        {"position", area.position},
    };
    storeArea(area);
    queueWrite("POST", "/v1/areas", JSONValue(std::move(body)), EntityKind::area, area.id);
    return area;
}

void QuilmStore::renameArea(std::string_view id, std::string title) {
    renameRecord(
        areas_, id, std::move(title), nowStamp(), [this](Area area) { storeArea(std::move(area)); },
        [this](const std::string& areaId, JSONValue::Object body) {
            queueWrite("PATCH", recordPath("/v1/areas", areaId), JSONValue(std::move(body)),
                       EntityKind::area, areaId);
        });
}

void QuilmStore::trashArea(std::string_view id) {
    auto found = areas_.find(id);
    if (found == areas_.end() || found->second.deletedAt)
        return;
    const std::string stamp = nowStamp();
    Area area = found->second;
    area.deletedAt = stamp;
    area.updatedAt = stamp;
    const std::string areaId = area.id;
    storeArea(std::move(area));

    // The area's projects and tasks stay live, without an area.
    for (auto& [projectId, project] : projects_) {
        if (project.areaId == areaId) {
            project.areaId.reset();
            project.updatedAt = stamp;
            emit projectsChanged();
        }
    }
    for (auto& [taskId, task] : tasks_) {
        if (task.areaId == areaId) {
            task.areaId.reset();
            task.updatedAt = stamp;
            emit tasksChanged();
        }
    }
    queueWrite("DELETE", recordPath("/v1/areas", areaId), std::nullopt, EntityKind::area, areaId);
}

// --- headings -----------------------------------------------------------------------------

Heading QuilmStore::addHeading(std::string title, std::string projectId) {
    const std::string stamp = nowStamp();
    Heading heading;
    heading.id = makeID();
    heading.projectId = std::move(projectId);
    heading.title = std::move(title);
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
    queueWrite("POST", "/v1/headings", JSONValue(std::move(body)), EntityKind::heading, heading.id);
    return heading;
}

void QuilmStore::renameHeading(std::string_view id, std::string title) {
    renameRecord(
        headings_, id, std::move(title), nowStamp(),
        [this](Heading heading) { storeHeading(std::move(heading)); },
        [this](const std::string& headingId, JSONValue::Object body) {
            queueWrite("PATCH", recordPath("/v1/headings", headingId), JSONValue(std::move(body)),
                       EntityKind::heading, headingId);
        });
}

void QuilmStore::trashHeading(std::string_view id) {
    auto found = headings_.find(id);
    if (found == headings_.end() || found->second.deletedAt)
        return;
    const std::string stamp = nowStamp();
    Heading heading = found->second;
    heading.deletedAt = stamp;
    heading.updatedAt = stamp;
    const std::string headingId = heading.id;
    storeHeading(std::move(heading));

    // The tasks stay in the project, outside any heading.
    for (auto& [taskId, task] : tasks_) {
        if (task.headingId == headingId) {
            task.headingId.reset();
            task.updatedAt = stamp;
            emit tasksChanged();
        }
    }
    queueWrite("DELETE", recordPath("/v1/headings", headingId), std::nullopt, EntityKind::heading,
               headingId);
}

} // namespace quilm
