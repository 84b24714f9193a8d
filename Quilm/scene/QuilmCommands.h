#pragma once

// The menu commands of one window, acting on the window's scene. While there is no scene or it
// has no store (the window shows the sign-in form) every command does nothing.

#include "Model/Records.h"
#include "Store/QuilmStore.h"
#include "app/KitTypes.h"
#include "scene/Scene.h"
#include "viewmodels/StoreWatch.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace quilm {

// Not final: QML makes its instances through a subclass of its own.
class QuilmCommands : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quilm::Scene* scene READ scene WRITE setScene NOTIFY sceneChanged)
    Q_PROPERTY(bool hasContext READ hasContext NOTIFY hasContextChanged)
    // The To-Do menu is enabled exactly while this holds.
    Q_PROPERTY(bool hasSelectedTask READ hasSelectedTask NOTIFY hasSelectedTaskChanged)

public:
    explicit QuilmCommands(QObject* parent = nullptr);

    Scene* scene() const { return scene_; }
    void setScene(Scene* scene);

    // The scene while it has a store, else null.
    Scene* context() const;
    bool hasContext() const { return context() != nullptr; }
    // The task whose row is open in the context's window, when the store still holds it.
    std::optional<QuilmTask> selectedTask() const;
    bool hasSelectedTask() const { return hasSelectedTask_; }

    // File
    Q_INVOKABLE void newToDo();
    Q_INVOKABLE void newProject();
    Q_INVOKABLE void newArea();
    Q_INVOKABLE void find();
    Q_INVOKABLE void syncNow();
    // Go
    Q_INVOKABLE void goInbox() { go(ListKind::inbox); }
    Q_INVOKABLE void goToday() { go(ListKind::today); }
    Q_INVOKABLE void goUpcoming() { go(ListKind::upcoming); }
    Q_INVOKABLE void goAnytime() { go(ListKind::anytime); }
    Q_INVOKABLE void goSomeday() { go(ListKind::someday); }
    Q_INVOKABLE void goLogbook() { go(ListKind::logbook); }
    Q_INVOKABLE void goTrash() { go(ListKind::trash); }
    // To-Do: each acts on the selected task and does nothing without one.
    Q_INVOKABLE void complete() { finish(TaskStatus::completed); }
    Q_INVOKABLE void cancel() { finish(TaskStatus::canceled); }
    Q_INVOKABLE void scheduleToday() { schedule(WhenInput::today()); }
    Q_INVOKABLE void scheduleTomorrow() { schedule(WhenInput::tomorrow()); }
    Q_INVOKABLE void scheduleAnytime() { schedule(WhenInput::anytime()); }
    Q_INVOKABLE void scheduleSomeday() { schedule(WhenInput::someday()); }
    Q_INVOKABLE void moveToTrash();

    // A shortcut as the menus show it ("Ctrl+Alt+Shift+N").
    Q_INVOKABLE static QString shortcutText(const QString& shortcut);

signals:
    void sceneChanged();
    void hasContextChanged();
    void hasSelectedTaskChanged();

private:
    void go(ListKind list);
    void finish(TaskStatus status);
    void schedule(const WhenInput& when);
    // The selected task's id together with the context, or nothing.
    std::optional<std::pair<Scene*, std::string>> selection() const;
    void watchStore();
    void update();

    QPointer<Scene> scene_;
    std::vector<QMetaObject::Connection> sceneConnections_;
    StoreWatch storeWatch_;
    bool hadContext_ = false;
    bool hasSelectedTask_ = false;
};

} // namespace quilm
