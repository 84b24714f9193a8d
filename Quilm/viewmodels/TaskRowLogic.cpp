/*
 * Turns a task and the store into plain values that a row draws: badges, the checkbox look, spoken
 * text, swipe buttons and a nested menu. Each button or entry is a TaskAction, and its kind and
 * argument are later passed back to performTaskAction, which maps each kind onto one scene
 * command. The toVariant overloads then flatten these structs into QVariant maps and lists for
 * QML, turning submenus into nested lists. Only performTaskAction takes the store as non-const;
 * the builders only read it.
 */
#include "viewmodels/TaskRowLogic.h"

#include "scene/Commands.h"
#include "viewmodels/DayLabels.h"
#include "viewmodels/TextConversion.h"

#include <QVariantMap>

namespace quilm {

namespace {

// True when the row is drawn inside the given built-in list; taskDetails uses it to leave out the
// scheduled-day badge in Today and Upcoming.
bool showsList(const SidebarItem& item, ListKind list) {
    return item.kind() == SidebarItem::Kind::list && item.list() == list;
}

// True when the row sits in the sidebar item of this kind for exactly this id, so that no badge
// names the project or area the row is already listed under.
bool shows(const SidebarItem& item, SidebarItem::Kind kind, const std::string& id) {
    return item.kind() == kind && item.value() == id;
}

// Builds a TaskAction in field order. Symbol, argument and tint default to empty and destructive
// to false, so plain menu items pass {} for the symbol.
TaskAction act(QString title, QString symbol, TaskActionKind action, QString argument = {},
               QString tint = {}, bool destructive = false) {
    return {std::move(title),    std::move(symbol), action,
            std::move(argument), std::move(tint),   destructive};
}

TaskMenuEntry entry(TaskAction action) {
    return {TaskMenuEntry::Kind::Action, std::move(action), {}};
}

// A submenu carries only its title in an otherwise default TaskAction, so its action kind stays at
// the struct's default; its children live in entries.
TaskMenuEntry submenu(QString title, std::vector<TaskMenuEntry> entries) {
    TaskAction heading;
    heading.title = std::move(title);
    return {TaskMenuEntry::Kind::Submenu, std::move(heading), std::move(entries)};
}

// Both the action and the child list are empty; only the kind marks this entry as a divider.
TaskMenuEntry separator() {
    return {TaskMenuEntry::Kind::Separator, {}, {}};
}

// An empty argument means no target. For example, MoveToProject with "" becomes std::nullopt,
// while "p1" becomes the std::string "p1".
std::optional<std::string> idOrNone(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    return text.toStdString();
}

// Keys are the property names QML reads; the action kind is stored as its int value.
QVariantMap toMap(const TaskAction& action) {
    return {{"title", action.title},        {"symbol", action.symbol},
            {"action", int(action.action)}, {"argument", action.argument},
            {"tint", action.tint},          {"destructive", action.destructive}};
}

} // namespace

std::vector<TaskDetail> taskDetails(const QuilmTask& task, const QuilmStore& store,
                                    const SidebarItem& item, const QTimeZone& zone,
                                    const QLocale& locale) {
    std::vector<TaskDetail> details;
    // Scheduled-day and deadline badges appear only for open tasks, so completed or canceled rows
    // drop them.
    const bool open = task.status == TaskStatus::open;
    if (task.scheduledFor && open && !showsList(item, ListKind::today) &&
        !showsList(item, ListKind::upcoming))
        details.push_back(
            {relativeDayLabel(*task.scheduledFor, store.today(), zone, locale), "calendar", false});
    // Makes project and area exclusive. The area badge appears only when no project badge was
    // added: the task has no project, its project is not found in the store, or the row is inside
    // that project.
    bool hasProjectBadge = false;
    if (task.projectId && !shows(item, SidebarItem::Kind::project, *task.projectId)) {
        if (auto found = store.projects().find(*task.projectId); found != store.projects().end()) {
            details.push_back({toQString(found->second.title), "circle.dashed", false});
            hasProjectBadge = true;
        }
    }
    if (!hasProjectBadge && task.areaId && !shows(item, SidebarItem::Kind::area, *task.areaId)) {
        if (auto found = store.areas().find(*task.areaId); found != store.areas().end())
            details.push_back({toQString(found->second.title), "square.grid.2x2", false});
    }
    // Urgent when the deadline is today or earlier: a deadline equal to store.today() is flagged,
    // and one a day later is not.
    if (task.deadline && open)
        details.push_back({deadlineText(*task.deadline, store.today(), zone), "flag.fill",
                           *task.deadline <= store.today()});
    if (!task.checklist.empty()) {
        // Counts the finished steps, so a checklist of 5 steps with 2 done reads "2/5".
        const auto done = std::count_if(task.checklist.begin(), task.checklist.end(),
                                        [](const ChecklistItem& step) { return step.done; });
        details.push_back(
            {QStringLiteral("%1/%2").arg(done).arg(task.checklist.size()), "checklist", false});
    }
    if (!task.notes.empty())
        details.push_back({QObject::tr("Notes"), "text.alignleft", false});
    // One badge per tag, in the task's own tag order, always last.
    for (const auto& tag : task.tags)
        details.push_back({toQString(tag), "tag", false});
    return details;
}

// Completed and canceled share the violet colour and the Reopen name, and differ only in symbol.
CheckboxLook checkboxLook(TaskStatus status) {
    switch (status) {
    case TaskStatus::open:
        return {"circle", "muted", QObject::tr("Complete")};
    case TaskStatus::completed:
        return {"checkmark.circle.fill", "violet", QObject::tr("Reopen")};
    case TaskStatus::canceled:
        return {"xmark.circle.fill", "violet", QObject::tr("Reopen")};
    }
    // Reached only for a status value outside the three cases; gives empty strings.
    return {};
}

// For example, a completed task titled "Buy milk" that is in the Trash reads "Buy milk, completed,
// in the Trash".
QString taskSpokenName(const QuilmTask& task) {
    QStringList parts{task.title.empty() ? QObject::tr("New To-Do") : toQString(task.title)};
    if (task.status == TaskStatus::completed)
        parts << QObject::tr("completed");
    else if (task.status == TaskStatus::canceled)
        parts << QObject::tr("canceled");
    if (task.deletedAt)
        parts << QObject::tr("in the Trash");
    return parts.join(QStringLiteral(", "));
}

// Empty badge texts are skipped so the joined text has no doubled commas; badges "Today", "Home"
// and "2/5" read "Today, Home, 2/5".
QString taskSpokenDetails(const std::vector<TaskDetail>& details) {
    QStringList texts;
    for (const auto& detail : details)
        if (!detail.text.isEmpty())
            texts << detail.text;
    return texts.join(QStringLiteral(", "));
}

// Completed and canceled tasks both get Reopen; both buttons share the checkmark symbol and leaf
// tint, and differ only in title and kind.
std::optional<TaskAction> leadingSwipe(const QuilmTask& task) {
    if (task.deletedAt)
        return std::nullopt;
    if (task.status == TaskStatus::open)
        return act(QObject::tr("Complete"), "checkmark", TaskActionKind::Complete, {}, "leaf");
    return act(QObject::tr("Reopen"), "checkmark", TaskActionKind::Reopen, {}, "leaf");
}

// A trashed task offers only Put Back. Otherwise Delete comes first and is the only button flagged
// destructive.
std::vector<TaskAction> trailingSwipe(const QuilmTask& task) {
    if (task.deletedAt)
        return {act(QObject::tr("Put Back"), "arrow.uturn.backward", TaskActionKind::Restore, {},
                    "accent")};
    return {act(QObject::tr("Delete"), "trash", TaskActionKind::Trash, {}, "destructive", true),
            act(QObject::tr("Today"), "sun.max.fill", TaskActionKind::Today, {}, "sun"),
            act(QObject::tr("Someday"), "moon.zzz.fill", TaskActionKind::Someday, {}, "pink")};
}

std::vector<TaskMenuEntry> taskMenu(const QuilmTask& task, const QuilmStore& store) {
    if (task.deletedAt)
        return {
            entry(act(QObject::tr("Put Back"), "arrow.uturn.backward", TaskActionKind::Restore))};
    std::vector<TaskMenuEntry> menu;
    menu.push_back(submenu(QObject::tr("When"),
                           {entry(act(QObject::tr("Today"), {}, TaskActionKind::Today)),
                            entry(act(QObject::tr("Tomorrow"), {}, TaskActionKind::Tomorrow)),
                            entry(act(QObject::tr("Anytime"), {}, TaskActionKind::Anytime)),
                            entry(act(QObject::tr("Someday"), {}, TaskActionKind::Someday)),
                            entry(act(QObject::tr("Inbox"), {}, TaskActionKind::Inbox))}));
    // Move lists No Project, the active projects, a divider, then the active areas; No Project's
    // empty argument becomes nullopt in performTaskAction.
    std::vector<TaskMenuEntry> moves{
        entry(act(QObject::tr("No Project"), {}, TaskActionKind::MoveToProject, {}))};
    for (const auto& project : store.activeProjects())
        moves.push_back(entry(act(toQString(project.title), {}, TaskActionKind::MoveToProject,
                                  toQString(project.id))));
    moves.push_back(separator());
    for (const auto& area : store.activeAreas())
        moves.push_back(
            entry(act(toQString(area.title), {}, TaskActionKind::MoveToArea, toQString(area.id))));
    menu.push_back(submenu(QObject::tr("Move"), std::move(moves)));
    // The Heading submenu appears only when the task's project has headings; No Heading again
    // carries an empty argument.
    if (task.projectId) {
        const auto headings = store.headingsInProject(*task.projectId);
        if (!headings.empty()) {
            std::vector<TaskMenuEntry> entries{
                entry(act(QObject::tr("No Heading"), {}, TaskActionKind::MoveToHeading, {}))};
            for (const auto& heading : headings)
                entries.push_back(entry(act(toQString(heading.title), {},
                                            TaskActionKind::MoveToHeading, toQString(heading.id))));
            menu.push_back(submenu(QObject::tr("Heading"), std::move(entries)));
        }
    }
    menu.push_back(separator());
    if (task.status == TaskStatus::open) {
        menu.push_back(
            entry(act(QObject::tr("Complete"), "checkmark.circle", TaskActionKind::Complete)));
        menu.push_back(entry(act(QObject::tr("Cancel"), "xmark.circle", TaskActionKind::Cancel)));
    } else {
        menu.push_back(entry(act(QObject::tr("Reopen"), "circle", TaskActionKind::Reopen)));
    }
    // Delete is the only destructive menu entry and has no tint, unlike the swipe version.
    menu.push_back(entry(act(QObject::tr("Delete"), "trash", TaskActionKind::Trash, {}, {}, true)));
    return menu;
}

// Each kind maps to exactly one command, and returning the void call ends the switch. Only the
// three move kinds read argument.
void performTaskAction(QuilmStore& store, std::string_view taskID, TaskActionKind action,
                       const QString& argument) {
    // There is no default case: a value outside these cases matches nothing and the function
    // returns without acting.
    switch (action) {
    case TaskActionKind::Toggle:
        return command::toggleTask(store, taskID);
    case TaskActionKind::Complete:
        return command::setTaskStatus(store, taskID, TaskStatus::completed);
    case TaskActionKind::Cancel:
        return command::setTaskStatus(store, taskID, TaskStatus::canceled);
    case TaskActionKind::Reopen:
        return command::setTaskStatus(store, taskID, TaskStatus::open);
    case TaskActionKind::Today:
        return command::scheduleTask(store, taskID, WhenInput::today());
    case TaskActionKind::Tomorrow:
        return command::scheduleTask(store, taskID, WhenInput::tomorrow());
    case TaskActionKind::Anytime:
        return command::scheduleTask(store, taskID, WhenInput::anytime());
    case TaskActionKind::Someday:
        return command::scheduleTask(store, taskID, WhenInput::someday());
    case TaskActionKind::Inbox:
        return command::scheduleTask(store, taskID, WhenInput::inbox());
    case TaskActionKind::Trash:
        return command::trashTask(store, taskID);
    case TaskActionKind::Restore:
        return command::restoreTask(store, taskID);
    case TaskActionKind::MoveToProject:
        return command::moveTaskToProject(store, taskID, idOrNone(argument));
    case TaskActionKind::MoveToArea:
        return command::moveTaskToArea(store, taskID, idOrNone(argument));
    case TaskActionKind::MoveToHeading:
        return command::moveTaskToHeading(store, taskID, idOrNone(argument));
    }
}

QVariantList toVariant(const std::vector<TaskDetail>& details) {
    QVariantList list;
    // The number of entries is known up front, so the list is sized once.
    list.reserve(qsizetype(details.size()));
    for (const auto& detail : details)
        list.append(QVariantMap{
            {"text", detail.text}, {"symbol", detail.symbol}, {"urgent", detail.isUrgent}});
    return list;
}

// A missing action becomes an invalid QVariant, which QML sees as undefined.
QVariant toVariant(const std::optional<TaskAction>& action) {
    return action ? QVariant(toMap(*action)) : QVariant();
}

QVariantList toVariant(const std::vector<TaskAction>& actions) {
    QVariantList list;
    for (const auto& action : actions)
        list.append(toMap(action));
    return list;
}

// Every entry, whatever its kind, carries the full action map plus its kind and its children.
// Separators and plain actions therefore get an empty entries list.
QVariantList toVariant(const std::vector<TaskMenuEntry>& entries) {
    QVariantList list;
    for (const auto& item : entries) {
        QVariantMap map = toMap(item.action);
        map["kind"] = int(item.kind);
        // Recursion turns each submenu's children into a nested list of the same shape.
        map["entries"] = toVariant(item.entries);
        list.append(map);
    }
    return list;
}

} // namespace quilm
