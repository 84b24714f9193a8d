/*
 * Backs the menu bar's commands for one Scene at a time, exposing whether they can run through
 * hasContext and hasSelectedTask. setScene swaps the scene connections; watchStore points a
 * StoreWatch at the scene's current store, and update() recomputes both flags and emits only when
 * they change. The selection is the scene's expanded task, and only while the store still holds
 * it. Each action checks context() or selection() first and then goes through the command
 * functions, so without a scene or store it does nothing.
 */
#include "scene/QuilmCommands.h"

#include "scene/Commands.h"

#include <QKeySequence>

namespace quilm {

QuilmCommands::QuilmCommands(QObject* parent) : QObject(parent) {}

void QuilmCommands::setScene(Scene* scene) {
    if (scene == scene_)
        return;
    scene_ = scene;
    // The old scene's connections are dropped first, so a previous scene can no longer trigger
    // updates.
    for (const QMetaObject::Connection& connection : sceneConnections_)
        disconnect(connection);
    sceneConnections_.clear();
    if (scene) {
        sceneConnections_ = {
            connect(scene->state(), &SceneState::expandedTaskIDChanged, this,
                    &QuilmCommands::update),
            connect(scene, &Scene::storeChanged, this, &QuilmCommands::watchStore),
            // The pointer is already clear when this arrives.
            connect(scene, &QObject::destroyed, this, &QuilmCommands::watchStore),
        };
    }
    emit sceneChanged();
    // Called last, so the store watch and both flags reflect the new scene, including none.
    watchStore();
}

void QuilmCommands::watchStore() {
    // Watches the current scene's store, or nothing without a scene, and recomputes at once since
    // the store itself may have changed.
    storeWatch_.watch(scene_ ? scene_->store() : nullptr, StoreWatch::Tasks, this,
                      [this] { update(); });
    update();
}

Scene* QuilmCommands::context() const {
    // A scene counts only while it exists and has a store, so every action below can dereference
    // store() without further checks.
    return scene_ && scene_->store() ? scene_.data() : nullptr;
}

std::optional<std::pair<Scene*, std::string>> QuilmCommands::selection() const {
    Scene* context = this->context();
    if (!context || !context->state()->expandedTaskID())
        return std::nullopt;
    const std::string& id = *context->state()->expandedTaskID();
    // An expanded id for a task the store no longer holds is treated as no selection.
    if (!context->store()->tasks().contains(id))
        return std::nullopt;
    return std::pair(context, id);
}

std::optional<QuilmTask> QuilmCommands::selectedTask() const {
    std::optional<std::pair<Scene*, std::string>> selected = selection();
    if (!selected)
        return std::nullopt;
    // The find cannot miss, because selection() has just checked that the store contains this id.
    return selected->first->store()->tasks().find(selected->second)->second;
}

void QuilmCommands::update() {
    const bool hasContext = context() != nullptr;
    // hadContext_ and hasSelectedTask_ cache the last values sent, so the signals fire only on a
    // real change.
    if (hasContext != hadContext_) {
        hadContext_ = hasContext;
        emit hasContextChanged();
    }
    const bool hasSelectedTask = selection().has_value();
    if (hasSelectedTask != hasSelectedTask_) {
        hasSelectedTask_ = hasSelectedTask;
        emit hasSelectedTaskChanged();
    }
}

void QuilmCommands::newToDo() {
    if (Scene* context = this->context())
        context->state()->requestQuickAdd();
}

void QuilmCommands::newProject() {
    if (Scene* context = this->context())
        command::newProject(*context->store(), context->state());
}

void QuilmCommands::newArea() {
    if (Scene* context = this->context())
        command::newArea(*context->store(), context->state());
}

void QuilmCommands::find() {
    if (Scene* context = this->context())
        context->state()->requestFind();
}

void QuilmCommands::syncNow() {
    if (Scene* context = this->context())
        command::syncNow(context->store());
}

void QuilmCommands::go(ListKind list) {
    if (Scene* context = this->context())
        context->state()->show(SidebarItem::forList(list));
}

void QuilmCommands::finish(TaskStatus status) {
    if (std::optional<std::pair<Scene*, std::string>> selected = selection()) {
        auto& [context, id] = *selected;
        // The id in the pair is a copy, so clearing the expanded task first leaves it valid for
        // the status change.
        context->state()->setExpandedTaskID(std::nullopt);
        command::setTaskStatus(*context->store(), id, status);
    }
}

void QuilmCommands::schedule(const WhenInput& when) {
    if (std::optional<std::pair<Scene*, std::string>> selected = selection()) {
        command::scheduleTask(*selected->first->store(), selected->second, when);
    }
}

void QuilmCommands::moveToTrash() {
    if (std::optional<std::pair<Scene*, std::string>> selected = selection()) {
        auto& [context, id] = *selected;
        context->state()->setExpandedTaskID(std::nullopt);
        command::trashTask(*context->store(), id);
    }
}

// Turns a portable shortcut string such as "Ctrl+N" into the platform's native text for showing it
// in menus.
QString QuilmCommands::shortcutText(const QString& shortcut) {
    return QKeySequence(shortcut).toString(QKeySequence::NativeText);
}

} // namespace quilm
