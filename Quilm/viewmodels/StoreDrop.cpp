#include "viewmodels/StoreDrop.h"

#include <vector>

namespace quilm {

namespace {

std::optional<WhenInput> whenFor(ListKind list) {
    switch (list) {
    case ListKind::inbox:
        return WhenInput::inbox();
    case ListKind::today:
        return WhenInput::today();
    case ListKind::upcoming:
        return WhenInput::tomorrow();
    case ListKind::anytime:
        return WhenInput::anytime();
    case ListKind::someday:
        return WhenInput::someday();
    case ListKind::logbook:
    case ListKind::trash:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

void drop(QuilmStore& store, std::string_view taskID, const SidebarItem& target) {
    TaskChanges changes;
    switch (target.kind()) {
    case SidebarItem::Kind::list:
        if (target.list() == ListKind::trash) {
            store.trashTask(taskID);
            return;
        }
        if (target.list() == ListKind::logbook)
            changes.status = TaskStatus::completed;
        else
            changes.when = whenFor(target.list());
        break;
    case SidebarItem::Kind::project:
        changes.projectId = target.value();
        break;
    case SidebarItem::Kind::area:
        changes.areaId = target.value();
        break;
    case SidebarItem::Kind::tag: {
        // The store drops a tag the task already carries.
        std::vector<std::string> tags;
        if (auto task = store.tasks().find(taskID); task != store.tasks().end())
            tags = task->second.tags;
        tags.push_back(target.value());
        changes.tags = std::move(tags);
        break;
    }
    case SidebarItem::Kind::search:
        return;
    }
    store.updateTask(taskID, changes);
}

bool dropTasks(QuilmStore& store, const QStringList& texts, const SidebarItem& target) {
    std::vector<std::string> known;
    for (const QString& text : texts) {
        std::string id = text.toStdString();
        if (store.tasks().contains(id))
            known.push_back(std::move(id));
    }
    for (const std::string& id : known)
        drop(store, id, target);
    return !known.empty();
}

} // namespace quilm
