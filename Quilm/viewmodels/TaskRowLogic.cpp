#include "viewmodels/TaskRowLogic.h"

#include "scene/Commands.h"
#include "viewmodels/DayLabels.h"
#include "viewmodels/TextConversion.h"

#include <QVariantMap>

namespace quilm {

namespace {

bool showsList(const SidebarItem& item, ListKind list) {
    return item.kind() == SidebarItem::Kind::list && item.list() == list;
}

bool shows(const SidebarItem& item, SidebarItem::Kind kind, const std::string& id) {
    return item.kind() == kind && item.value() == id;
}

TaskAction act(QString title, QString symbol, QString action, QString argument = {},
               QString tint = {}, bool destructive = false) {
    return {std::move(title),    std::move(symbol), std::move(action),
            std::move(argument), std::move(tint),   destructive};
}

TaskMenuEntry entry(TaskAction action) {
    return {TaskMenuEntry::Kind::action, std::move(action), {}};
}

TaskMenuEntry submenu(QString title, std::vector<TaskMenuEntry> entries) {
    return {TaskMenuEntry::Kind::submenu, act(std::move(title), {}, {}), std::move(entries)};
}

TaskMenuEntry separator() {
    return {TaskMenuEntry::Kind::separator, {}, {}};
}

std::optional<WhenInput> whenFrom(const QString& text) {
    if (text == "today")
        return WhenInput::today();
    if (text == "tomorrow")
        return WhenInput::tomorrow();
    if (text == "anytime")
        return WhenInput::anytime();
    if (text == "someday")
        return WhenInput::someday();
    if (text == "inbox")
        return WhenInput::inbox();
    if (Day(text.toStdString()).date(QTimeZone::utc()))
        return WhenInput::on(Day(text.toStdString()));
    return std::nullopt;
}

std::optional<std::string> idOrNone(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    return text.toStdString();
}

QVariantMap toMap(const TaskAction& action) {
    return {{"title", action.title},   {"symbol", action.symbol},
            {"action", action.action}, {"argument", action.argument},
            {"tint", action.tint},     {"destructive", action.destructive}};
}

} // namespace

std::vector<TaskDetail> taskDetails(const QuilmTask& task, const QuilmStore& store,
                                    const SidebarItem& item, const QTimeZone& zone,
                                    const QLocale& locale) {
    std::vector<TaskDetail> details;
    const bool open = task.status == TaskStatus::open;
    if (task.scheduledFor && open && !showsList(item, ListKind::today) &&
        !showsList(item, ListKind::upcoming))
        details.push_back(
            {relativeDayLabel(*task.scheduledFor, store.today(), zone, locale), "calendar", false});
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
    if (task.deadline && open)
        details.push_back({deadlineText(*task.deadline, store.today(), zone), "flag.fill",
                           *task.deadline <= store.today()});
    if (!task.checklist.empty()) {
        const auto done = std::count_if(task.checklist.begin(), task.checklist.end(),
                                        [](const ChecklistItem& step) { return step.done; });
        details.push_back(
            {QStringLiteral("%1/%2").arg(done).arg(task.checklist.size()), "checklist", false});
    }
    if (!task.notes.empty())
        details.push_back({QObject::tr("Notes"), "text.alignleft", false});
    for (const auto& tag : task.tags)
        details.push_back({toQString(tag), "tag", false});
    return details;
}

CheckboxLook checkboxLook(TaskStatus status) {
    switch (status) {
    case TaskStatus::open:
        return {"circle", "muted", QObject::tr("Complete")};
    case TaskStatus::completed:
        return {"checkmark.circle.fill", "violet", QObject::tr("Reopen")};
    case TaskStatus::canceled:
        return {"xmark.circle.fill", "violet", QObject::tr("Reopen")};
    }
    return {};
}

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

QString taskSpokenDetails(const std::vector<TaskDetail>& details) {
    QStringList texts;
    for (const auto& detail : details)
        if (!detail.text.isEmpty())
            texts << detail.text;
    return texts.join(QStringLiteral(", "));
}

std::optional<TaskAction> leadingSwipe(const QuilmTask& task) {
    if (task.deletedAt)
        return std::nullopt;
    if (task.status == TaskStatus::open)
        return act(QObject::tr("Complete"), "checkmark", "status", "completed", "leaf");
    return act(QObject::tr("Reopen"), "checkmark", "status", "open", "leaf");
}

std::vector<TaskAction> trailingSwipe(const QuilmTask& task) {
    if (task.deletedAt)
        return {act(QObject::tr("Put Back"), "arrow.uturn.backward", "restore", {}, "accent")};
    return {act(QObject::tr("Delete"), "trash", "trash", {}, "destructive", true),
            act(QObject::tr("Today"), "sun.max.fill", "when", "today", "sun"),
            act(QObject::tr("Someday"), "moon.zzz.fill", "when", "someday", "pink")};
}

std::vector<TaskMenuEntry> taskMenu(const QuilmTask& task, const QuilmStore& store) {
    if (task.deletedAt)
        return {entry(act(QObject::tr("Put Back"), "arrow.uturn.backward", "restore"))};
    std::vector<TaskMenuEntry> menu;
    menu.push_back(
        submenu(QObject::tr("When"), {entry(act(QObject::tr("Today"), {}, "when", "today")),
                                      entry(act(QObject::tr("Tomorrow"), {}, "when", "tomorrow")),
                                      entry(act(QObject::tr("Anytime"), {}, "when", "anytime")),
                                      entry(act(QObject::tr("Someday"), {}, "when", "someday")),
                                      entry(act(QObject::tr("Inbox"), {}, "when", "inbox"))}));
    std::vector<TaskMenuEntry> moves{entry(act(QObject::tr("No Project"), {}, "project", {}))};
    for (const auto& project : store.activeProjects())
        moves.push_back(entry(act(toQString(project.title), {}, "project", toQString(project.id))));
    moves.push_back(separator());
    for (const auto& area : store.activeAreas())
        moves.push_back(entry(act(toQString(area.title), {}, "area", toQString(area.id))));
    menu.push_back(submenu(QObject::tr("Move"), std::move(moves)));
    if (task.projectId) {
        const auto headings = store.headingsInProject(*task.projectId);
        if (!headings.empty()) {
            std::vector<TaskMenuEntry> entries{
                entry(act(QObject::tr("No Heading"), {}, "heading", {}))};
            for (const auto& heading : headings)
                entries.push_back(
                    entry(act(toQString(heading.title), {}, "heading", toQString(heading.id))));
            menu.push_back(submenu(QObject::tr("Heading"), std::move(entries)));
        }
    }
    menu.push_back(separator());
    if (task.status == TaskStatus::open) {
        menu.push_back(
            entry(act(QObject::tr("Complete"), "checkmark.circle", "status", "completed")));
        menu.push_back(entry(act(QObject::tr("Cancel"), "xmark.circle", "status", "canceled")));
    } else {
        menu.push_back(entry(act(QObject::tr("Reopen"), "circle", "status", "open")));
    }
    menu.push_back(entry(act(QObject::tr("Delete"), "trash", "trash", {}, {}, true)));
    return menu;
}

void performTaskAction(QuilmStore& store, std::string_view taskID, const QString& action,
                       const QString& argument) {
    if (action == "trash") {
        command::trashTask(store, taskID);
    } else if (action == "restore") {
        command::restoreTask(store, taskID);
    } else if (action == "toggle") {
        command::toggleTask(store, taskID);
    } else if (action == "status") {
        if (auto status = enumFrom<TaskStatus>(argument.toStdString()))
            command::setTaskStatus(store, taskID, *status);
    } else if (action == "when") {
        if (auto when = whenFrom(argument))
            command::scheduleTask(store, taskID, *when);
    } else if (action == "project") {
        command::moveTaskToProject(store, taskID, idOrNone(argument));
    } else if (action == "area") {
        command::moveTaskToArea(store, taskID, idOrNone(argument));
    } else if (action == "heading") {
        command::moveTaskToHeading(store, taskID, idOrNone(argument));
    }
}

QVariantList toVariant(const std::vector<TaskDetail>& details) {
    QVariantList list;
    list.reserve(qsizetype(details.size()));
    for (const auto& detail : details)
        list.append(QVariantMap{
            {"text", detail.text}, {"symbol", detail.symbol}, {"urgent", detail.isUrgent}});
    return list;
}

QVariant toVariant(const std::optional<TaskAction>& action) {
    return action ? QVariant(toMap(*action)) : QVariant();
}

QVariantList toVariant(const std::vector<TaskAction>& actions) {
    QVariantList list;
    for (const auto& action : actions)
        list.append(toMap(action));
    return list;
}

QVariantList toVariant(const std::vector<TaskMenuEntry>& entries) {
    QVariantList list;
    for (const auto& item : entries) {
        QVariantMap map = toMap(item.action);
        map["kind"] = item.kind == TaskMenuEntry::Kind::action    ? "action"
                      : item.kind == TaskMenuEntry::Kind::submenu ? "submenu"
                                                                  : "separator";
        map["entries"] = toVariant(item.entries);
        list.append(map);
    }
    return list;
}

} // namespace quilm
