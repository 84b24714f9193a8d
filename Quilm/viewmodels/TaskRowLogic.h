#pragma once

// What a task row shows and what its quick actions do, computed from the task and the store so
// that the row's QML only draws: the badge line under the title, the checkbox symbol, the swipe
// buttons, the entries of the task menu and the one place every such action is carried out.

#include "Store/QuilmStore.h"
#include "scene/SidebarItem.h"
#include "viewmodels/TaskEnums.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <QVariant>

#include <optional>
#include <string_view>
#include <vector>

namespace quilm {

// One badge of a collapsed row.
struct TaskDetail {
    QString text;
    QString symbol;
    bool isUrgent = false;

    bool operator==(const TaskDetail&) const = default;
};

// The badges in the order they are drawn: scheduled day, project or area, deadline, checklist,
// notes, then one per tag. `item` is the list the row is shown in.
std::vector<TaskDetail> taskDetails(const QuilmTask& task, const QuilmStore& store,
                                    const SidebarItem& item,
                                    const QTimeZone& zone = QTimeZone::systemTimeZone(),
                                    const QLocale& locale = QLocale());

struct CheckboxLook {
    QString symbol;
    // A palette colour's name, as Theme.color() takes it.
    QString color;
    // What a screen reader says the button does.
    QString accessibleName;

    bool operator==(const CheckboxLook&) const = default;
};

CheckboxLook checkboxLook(TaskStatus status);

// What a screen reader says for a row: its title ("New To-Do" while it has none), then whether
// it is completed, canceled or in the Trash. The badges are its description.
QString taskSpokenName(const QuilmTask& task);
QString taskSpokenDetails(const std::vector<TaskDetail>& details);

// One thing a user can do to a task from a row, a swipe or a menu. `action` and `argument` are
// what performTaskAction() takes.
struct TaskAction {
    QString title;
    QString symbol;
    TaskActionKind action = TaskActionKind::Toggle;
    QString argument;
    // A palette colour's name, or "accent" / "destructive" for the platform's own colours.
    QString tint;
    bool destructive = false;

    bool operator==(const TaskAction&) const = default;
};

// The button revealed by swiping right; none for a trashed task. A full swipe runs it.
std::optional<TaskAction> leadingSwipe(const QuilmTask& task);
// The buttons revealed by swiping left, leading to trailing.
std::vector<TaskAction> trailingSwipe(const QuilmTask& task);

// One entry of the task menu: an action, a submenu with its entries, or a divider.
struct TaskMenuEntry {
    using Kind = TaskMenuEntryType::Kind;
    Kind kind = Kind::Action;
    TaskAction action;
    std::vector<TaskMenuEntry> entries;

    bool operator==(const TaskMenuEntry&) const = default;
};

// "Put Back" alone for a trashed task; otherwise When, Move, Heading (only with live headings
// in the task's project), a divider, Complete and Cancel or Reopen, and Delete.
std::vector<TaskMenuEntry> taskMenu(const QuilmTask& task, const QuilmStore& store);

// Carries out one action on the task. The moves take an id in `argument`; an empty one leaves
// the project (and with it the area), the area or the heading. An unknown action or task does
// nothing.
void performTaskAction(QuilmStore& store, std::string_view taskID, TaskActionKind action,
                       const QString& argument = {});

// QML forms.
QVariantList toVariant(const std::vector<TaskDetail>& details);
QVariant toVariant(const std::optional<TaskAction>& action);
QVariantList toVariant(const std::vector<TaskAction>& actions);
QVariantList toVariant(const std::vector<TaskMenuEntry>& entries);

} // namespace quilm
