#include "scene/QuilmCommands.h"

#include <QKeySequence>

#include <qcoro/qcorotask.h>

namespace quilm {

QuilmCommands::QuilmCommands(QObject* parent) : QObject(parent) {}

template <class Sender>
void QuilmCommands::watch(Sender* object, QMetaObject::Connection& changed,
                          QMetaObject::Connection& gone, void (Sender::*signal)()) {
    disconnect(changed);
    disconnect(gone);
    if (!object)
        return;
    changed = connect(object, signal, this, &QuilmCommands::update);
    // The pointers are already clear when this arrives.
    gone = connect(object, &QObject::destroyed, this, &QuilmCommands::update);
}

void QuilmCommands::setSceneState(SceneState* state) {
    if (state == state_)
        return;
    state_ = state;
    watch(state, stateChanged_, stateGone_, &SceneState::expandedTaskIDChanged);
    emit sceneStateChanged();
    update();
}

void QuilmCommands::setStore(QuilmStore* store) {
    if (store == store_)
        return;
    store_ = store;
    watch(store, storeChanged_, storeGone_, &QuilmStore::tasksChanged);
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
    if (std::optional<SceneContext> context = this->context()) {
        const Project project = context->store->addProject("New Project", std::nullopt);
        context->state->show(SidebarItem::forProject(project.id));
    }
}

void QuilmCommands::newArea() {
    if (std::optional<SceneContext> context = this->context()) {
        const Area area = context->store->addArea("New Area");
        context->state->show(SidebarItem::forArea(area.id));
    }
}

void QuilmCommands::find() {
    if (std::optional<SceneContext> context = this->context())
        context->state->requestFind();
}

void QuilmCommands::syncNow() {
    std::optional<SceneContext> context = this->context();
    if (!context)
        return;
    // Not awaited; a sync already under way only takes note that another pass is wanted.
    [](QPointer<QuilmStore> store) -> QCoro::Task<void> {
        if (store)
            co_await store->sync();
    }(context->store);
}

void QuilmCommands::go(ListKind list) {
    if (std::optional<SceneContext> context = this->context())
        context->state->show(SidebarItem::forList(list));
}

void QuilmCommands::finish(TaskStatus status) {
    if (std::optional<std::pair<SceneContext, std::string>> selected = selection()) {
        auto& [context, id] = *selected;
        context.state->setExpandedTaskID(std::nullopt);
        context.store->setStatus(status, id);
    }
}

void QuilmCommands::schedule(const WhenInput& when) {
    if (std::optional<std::pair<SceneContext, std::string>> selected = selection()) {
        TaskChanges changes;
        changes.when = when;
        selected->first.store->updateTask(selected->second, changes);
    }
}

void QuilmCommands::moveToTrash() {
    if (std::optional<std::pair<SceneContext, std::string>> selected = selection()) {
        auto& [context, id] = *selected;
        context.state->setExpandedTaskID(std::nullopt);
        context.store->trashTask(id);
    }
}

QString QuilmCommands::shortcutText(const QString& shortcut) {
    return QKeySequence(shortcut).toString(QKeySequence::NativeText);
}

} // namespace quilm
