#pragma once

// The one place each user command that changes the store is carried out. The menu bar
// (QuilmCommands), the sidebar and drops on it, the project and area headers, the task rows'
// swipes, the task menu and the task editor all end here, through the view model they talk to,
// so that a command means the same wherever it is chosen.

#include "Store/QuilmStore.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace quilm {

class SceneState;

namespace command {

// The title a new project or area starts with, and the one shown for an untitled project.
QString newProjectTitle();
QString newAreaTitle();

// Creates the record and, given a window's state, shows it there.
Project newProject(QuilmStore& store, SceneState* state);
Area newArea(QuilmStore& store, SceneState* state);
// Starts one sync without waiting for it; a sync already under way only takes note that
// another pass is wanted.
void syncNow(QuilmStore* store);

// Projects and areas. Finishing takes `completed` or `canceled`; `open` does nothing. A missing
// area id takes the project out of its area. Deleting the area the window shows leaves for Today.
void finishProject(QuilmStore& store, std::string_view id, TaskStatus status);
void trashProject(QuilmStore& store, std::string_view id);
void moveProjectToArea(QuilmStore& store, std::string_view id, std::optional<std::string> areaId);
void deleteArea(QuilmStore& store, SceneState* state, std::string_view id);

// Tasks; each does nothing for a task the store does not hold.
void setTaskStatus(QuilmStore& store, std::string_view id, TaskStatus status);
// Open becomes completed, anything else open again.
void toggleTask(QuilmStore& store, std::string_view id);
void scheduleTask(QuilmStore& store, std::string_view id, const WhenInput& when);
void trashTask(QuilmStore& store, std::string_view id);
void restoreTask(QuilmStore& store, std::string_view id);
// Leaving every project also leaves the area, in the same write.
void moveTaskToProject(QuilmStore& store, std::string_view id,
                       std::optional<std::string> projectId);
void moveTaskToArea(QuilmStore& store, std::string_view id, std::optional<std::string> areaId);
void moveTaskToHeading(QuilmStore& store, std::string_view id,
                       std::optional<std::string> headingId);
// A tag the task already carries is not added again.
void tagTask(QuilmStore& store, std::string_view id, const std::string& tag);

} // namespace command

} // namespace quilm
