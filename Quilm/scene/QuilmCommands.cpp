#include "scene/QuilmCommands.h"

#include "scene/Commands.h"

#include <QKeySequence>

namespace quilm {

QuilmCommands::QuilmCommands(QObject* parent) : QObject(parent) {}

void QuilmCommands::setSceneState(SceneState* state) {
    if (state == state_)
        return;
    state_ = state;
    disconnect(stateChanged_);
    disconnect(stateGone_);
    if (state) {
        stateChanged_ =
            connect(state, &SceneState::expandedTaskIDChanged, this, &QuilmCommands::update);
        // The pointer is already clear when this arrives.
        stateGone_ = connect(state, &QObject::destroyed, this, &QuilmCommands::update);
    }
    emit sceneStateChanged();
    update();
}

void QuilmCommands::setStore(QuilmStore* store) {
    if (store == store_)
        return;
    store_ = store;
    storeWatch_.watch(store, StoreWatch::Tasks, this, [this] { update(); });
    emit storeChanged();
    update();
}

std::optional<SceneContext> QuilmCommands::context() const {
    SceneContext context{state_, store_};
    if (!context.isValid())
        return std::nullopt;
    return context;
}

std::optional<std::pair<SceneContext, std::string>> QuilmCommands::selection() const {
    std::optional<SceneContext> context = this->context();
    if (!context || !context->state->expandedTaskID())
        return std::nullopt;
    const std::string& id = *context->state->expandedTaskID();
    if (!context->store->tasks().contains(id))
        return std::nullopt;
    return std::pair(*context, id);
}

std::optional<QuilmTask> QuilmCommands::selectedTask() const {
    std::optional<std::pair<SceneContext, std::string>> selected = selection();
    if (!selected)
        return std::nullopt;
    return selected->first.store->tasks().find(selected->second)->second;
}

void QuilmCommands::update() {
    const bool hasContext = context().has_value();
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
    if (std::optional<SceneContext> context = this->context())
        context->state->requestQuickAdd();
}

void QuilmCommands::newProject() {
    if (std::optional<SceneContext> context = this->context())
        command::newProject(*context->store, context->state);
}

void QuilmCommands::newArea() {
    if (std::optional<SceneContext> context = this->context())
        command::newArea(*context->store, context->state);
}

void QuilmCommands::find() {
    if (std::optional<SceneContext> context = this->context())
        context->state->requestFind();
}

void QuilmCommands::syncNow() {
    if (std::optional<SceneContext> context = this->context())
        command::syncNow(context->store);
}

void QuilmCommands::go(ListKind list) {
    if (std::optional<SceneContext> context = this->context())
        context->state->show(SidebarItem::forList(list));
}

void QuilmCommands::finish(TaskStatus status) {
    if (std::optional<std::pair<SceneContext, std::string>> selected = selection()) {
        auto& [context, id] = *selected;
        context.state->setExpandedTaskID(std::nullopt);
        command::setTaskStatus(*context.store, id, status);
    }
}

void QuilmCommands::schedule(const WhenInput& when) {
    if (std::optional<std::pair<SceneContext, std::string>> selected = selection()) {
        command::scheduleTask(*selected->first.store, selected->second, when);
    }
}

void QuilmCommands::moveToTrash() {
    if (std::optional<std::pair<SceneContext, std::string>> selected = selection()) {
        auto& [context, id] = *selected;
        context.state->setExpandedTaskID(std::nullopt);
        command::trashTask(*context.store, id);
    }
}

QString QuilmCommands::shortcutText(const QString& shortcut) {
    return QKeySequence(shortcut).toString(QKeySequence::NativeText);
}

} // namespace quilm
