/*
 * Carries out each store-changing user command as a free function over QuilmStore, optionally
 * moving a window's SceneState to what was created or away from what was removed. Task commands
 * first check that the store holds the task, so a stale id does nothing; project and area commands
 * pass the id straight to the store. Moves and scheduling are expressed as a TaskChanges or
 * ProjectChanges with only the fields concerned set.
 */
#include "scene/Commands.h"

#include "scene/SceneState.h"
#include "scene/SidebarItem.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace quilm::command {

namespace {

// Looks the id up in the store's task map; the string_view is used directly as the key, without
// building a std::string.
bool holdsTask(const QuilmStore& store, std::string_view id) {
    return store.tasks().find(id) != store.tasks().end();
}

// The common guard for commands that write a TaskChanges: an id the store does not hold is
// ignored.
void updateTask(QuilmStore& store, std::string_view id, const TaskChanges& changes) {
    if (holdsTask(store, id))
        store.updateTask(id, changes);
}

} // namespace

QString newProjectTitle() {
    return QObject::tr("New Project");
}

QString newAreaTitle() {
    return QObject::tr("New Area");
}

// The project starts with the translated title and no area (nullopt). A null state is allowed: the
// project is still created, only no window shows it.
Project newProject(QuilmStore& store, SceneState* state) {
    Project project = store.addProject(newProjectTitle().toStdString(), std::nullopt);
    if (state)
        state->show(SidebarItem::forProject(project.id));
    return project;
}

Area newArea(QuilmStore& store, SceneState* state) {
    Area area = store.addArea(newAreaTitle().toStdString());
    if (state)
        state->show(SidebarItem::forArea(area.id));
    return area;
}

// The lambda takes a QPointer, so a store already destroyed when it starts is skipped; it is
// invoked right away and its Task is not kept, so nothing here waits for the sync.
void syncNow(QuilmStore* store) {
    [](QPointer<QuilmStore> store) -> QCoro::Task<void> {
        if (store)
            co_await store->sync();
    }(store);
}

void finishProject(QuilmStore& store, std::string_view id, TaskStatus status) {
    // open would not finish anything, so it returns before any write.
    if (status == TaskStatus::open)
        return;
    ProjectChanges changes;
    changes.status = status;
    store.updateProject(id, changes);
}

void trashProject(QuilmStore& store, std::string_view id) {
    store.trashProject(id);
}

void moveProjectToArea(QuilmStore& store, std::string_view id, std::optional<std::string> areaId) {
    ProjectChanges changes;
    // The areaId is moved in whether or not it holds an id; an empty one is how the missing area
    // id from the header reaches the store.
    changes.areaId = std::move(areaId);
    store.updateProject(id, changes);
}

void deleteArea(QuilmStore& store, SceneState* state, std::string_view id) {
    const SidebarItem area = SidebarItem::forArea(std::string(id));
    // Leaves for Today before trashing, so the window does not go on showing an area that has just
    // been removed.
    if (state && state->selection() == area)
        state->show(SidebarItem::forList(ListKind::today));
    store.trashArea(id);
}

void setTaskStatus(QuilmStore& store, std::string_view id, TaskStatus status) {
    if (holdsTask(store, id))
        store.setStatus(status, id);
}

// Only open maps to completed; completed and any other status map back to open.
void toggleTask(QuilmStore& store, std::string_view id) {
    const auto found = store.tasks().find(id);
    if (found != store.tasks().end())
        store.setStatus(found->second.status == TaskStatus::open ? TaskStatus::completed
                                                                 : TaskStatus::open,
                        id);
}

void scheduleTask(QuilmStore& store, std::string_view id, const WhenInput& when) {
    TaskChanges changes;
    changes.when = when;
    updateTask(store, id, changes);
}

void trashTask(QuilmStore& store, std::string_view id) {
    if (holdsTask(store, id))
        store.trashTask(id);
}

void restoreTask(QuilmStore& store, std::string_view id) {
    if (holdsTask(store, id))
        store.restoreTask(id);
}

void moveTaskToProject(QuilmStore& store, std::string_view id,
                       std::optional<std::string> projectId) {
    TaskChanges changes;
    // With no project, the area is also set explicitly to none, so the one update clears both
    // fields.
    if (!projectId)
        changes.areaId = std::optional<std::string>();
    changes.projectId = std::move(projectId);
    updateTask(store, id, changes);
}

void moveTaskToArea(QuilmStore& store, std::string_view id, std::optional<std::string> areaId) {
    TaskChanges changes;
    changes.areaId = std::move(areaId);
    updateTask(store, id, changes);
}

void moveTaskToHeading(QuilmStore& store, std::string_view id,
                       std::optional<std::string> headingId) {
    TaskChanges changes;
    changes.headingId = std::move(headingId);
    updateTask(store, id, changes);
}

void tagTask(QuilmStore& store, std::string_view id, const std::string& tag) {
    const auto found = store.tasks().find(id);
    if (found == store.tasks().end())
        return;
    // The store drops a tag the task already carries.
    TaskChanges changes;
    // The new list is the task's current tags plus the new one, because this field replaces the
    // whole tag list.
    changes.tags = found->second.tags;
    changes.tags->push_back(tag);
    updateTask(store, id, changes);
}

} // namespace quilm::command
