#pragma once

// The enums a task row, its swipes, its checkbox and the task menu hand across to QML, so that
// views compare and pass named values instead of texts.

#include "Model/Enums.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quilm {

// What a checkbox, a swipe or a menu entry asks of its task; performTaskAction() carries it out.
// The moves take the record's id (none leaves the project, area or heading).
namespace TaskActionType {
Q_NAMESPACE
QML_NAMED_ELEMENT(TaskAction)
enum class Kind {
    Toggle,
    Complete,
    Cancel,
    Reopen,
    Today,
    Tomorrow,
    Anytime,
    Someday,
    Inbox,
    Trash,
    Restore,
    MoveToProject,
    MoveToArea,
    MoveToHeading,
};
Q_ENUM_NS(Kind)
} // namespace TaskActionType
using TaskActionKind = TaskActionType::Kind;

// The store's TaskStatus as QML reads it from a row and hands it to a project's Complete or
// Cancel.
namespace TaskStatusType {
Q_NAMESPACE
QML_NAMED_ELEMENT(TaskStatus)
enum class Status { Open, Completed, Canceled };
Q_ENUM_NS(Status)
} // namespace TaskStatusType

constexpr TaskStatusType::Status toQml(TaskStatus status) {
    switch (status) {
    case TaskStatus::open:
        return TaskStatusType::Status::Open;
    case TaskStatus::completed:
        return TaskStatusType::Status::Completed;
    case TaskStatus::canceled:
        return TaskStatusType::Status::Canceled;
    }
    return TaskStatusType::Status::Open;
}

constexpr TaskStatus fromQml(TaskStatusType::Status status) {
    switch (status) {
    case TaskStatusType::Status::Open:
        return TaskStatus::open;
    case TaskStatusType::Status::Completed:
        return TaskStatus::completed;
    case TaskStatusType::Status::Canceled:
        return TaskStatus::canceled;
    }
    // A number from QML that names no status.
    return TaskStatus::open;
}

// One entry of the task menu: an action, a submenu with entries of its own, or a divider.
namespace TaskMenuEntryType {
Q_NAMESPACE
QML_NAMED_ELEMENT(TaskMenuEntry)
enum class Kind { Action, Submenu, Separator };
Q_ENUM_NS(Kind)
} // namespace TaskMenuEntryType

} // namespace quilm
