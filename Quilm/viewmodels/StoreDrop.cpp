/*
 * Turns a task dropped on a sidebar row into one store command. drop() picks the command from the
 * row's kind and, for lists that schedule, asks whenFor() for the matching WhenInput. dropTasks()
 * first keeps only the dropped texts that name a task in the store, then drops each one in the
 * order given. Unknown texts are skipped, so a mixed drop still acts on the tasks it does name.
 */
#include "viewmodels/StoreDrop.h"

#include "scene/Commands.h"

#include <vector>

namespace quilm {

namespace {

// Upcoming has no day of its own, so a drop there schedules the task for tomorrow. Logbook and
// Trash return nothing; drop() handles both before it asks.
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
    // Reached only for a value outside the enumerators.
    return std::nullopt;
}

} // namespace

void drop(QuilmStore& store, std::string_view taskID, const SidebarItem& target) {
    switch (target.kind()) {
    case SidebarItem::Kind::list:
        // Trash and logbook are tested before whenFor(), because for them it returns nothing and
        // the drop would otherwise do nothing.
        if (target.list() == ListKind::trash)
            command::trashTask(store, taskID);
        else if (target.list() == ListKind::logbook)
            command::setTaskStatus(store, taskID, TaskStatus::completed);
        else if (std::optional<WhenInput> when = whenFor(target.list()))
            command::scheduleTask(store, taskID, *when);
        return;
    case SidebarItem::Kind::project:
        command::moveTaskToProject(store, taskID, target.value());
        return;
    case SidebarItem::Kind::area:
        command::moveTaskToArea(store, taskID, target.value());
        return;
    case SidebarItem::Kind::tag:
        command::tagTask(store, taskID, target.value());
        return;
    case SidebarItem::Kind::search:
        // A search row is not a place a task can be filed, so dropping there changes nothing.
        return;
    }
}

bool dropTasks(QuilmStore& store, const QStringList& texts, const SidebarItem& target) {
    // Every text is checked against the store before the first command runs, so a command that
    // changes the task table cannot change which of the later texts count as known.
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
