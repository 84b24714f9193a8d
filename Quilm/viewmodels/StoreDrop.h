#pragma once

// What a task dragged onto a sidebar row turns into: one command per task, the same one the
// task's menu or swipes carry out.

#include "Store/QuilmStore.h"
#include "scene/SidebarItem.h"

#include <QStringList>

#include <string_view>

namespace quilm {

// A list row schedules, completes or trashes the task; a project or area row files it there; a
// tag row adds the tag; the search item does nothing.
void drop(QuilmStore& store, std::string_view taskID, const SidebarItem& target);

// Drops each text that names a task of the store, in order, and ignores the others. True when
// at least one was a task.
bool dropTasks(QuilmStore& store, const QStringList& texts, const SidebarItem& target);

} // namespace quilm
