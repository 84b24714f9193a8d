#pragma once

// A signed-in app window, by default on an in-memory account that never reaches a server, with
// helpers to find the list pane's rows and drive them with the mouse and keyboard.

#include "AppHarness.h"
#include "ScriptedTransport.h"

#include "Model/SnapshotStorage.h"
#include "app/Theme.h"
#include "scene/Scene.h"

#include <QQmlApplicationEngine>

#include <QTest>

#include <gtest/gtest.h>

namespace quilm::test {

class ListPane : public ::testing::Test {
protected:
    // Where the app's session comes from; a subclass may sign in to a real server instead.
    virtual SessionEnvironment environment() {
        auto transport = std::make_shared<ScriptedTransport>();
        transport->setHandler(
            [](const HTTPRequest&) { return ScriptedTransport::json(503, "{}"); });
        auto environment = AppHarness::memoryEnvironment(
            transport, Credentials{QUrl("http://quilm.test"), "tok", std::string("acct")});
        if (seedSnapshot)
            environment.makeStorage = [snapshot = *seedSnapshot](const Credentials&) {
                return MemorySnapshotStorage::make(snapshot);
            };
        return environment;
    }

    void SetUp() override {
        app = std::make_unique<AppHarness>(environment());
        window = app->openWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_NE(store(), nullptr);
        // Rows land at once, so a click goes where the test saw the row.
        theme()->setReduceMotion(true);
    }

    Theme* theme() {
        const int id = qmlTypeId("Quilm", 1, 0, "Theme");
        return app->app().engine()->singletonInstance<Theme*>(id);
    }

    QuilmStore* store() { return app->session().store(); }
    QQuickItem* pane() { return find("taskListView"); }
    SceneState* state() { return pane()->property("scene").value<Scene*>()->state(); }
    // Walks the visual tree too: delegates and popup contents are not QObject children.
    QQuickItem* find(const QString& name) { return findItem(window->contentItem(), name); }
    static QQuickItem* findItem(QQuickItem* under, const QString& name) {
        if (!under)
            return nullptr;
        if (!under->isVisible())
            return nullptr;
        if (under->objectName() == name)
            return under;
        for (QQuickItem* child : under->childItems())
            if (QQuickItem* found = findItem(child, name))
                return found;
        return nullptr;
    }
    // Every item below `under` whose objectName starts with `prefix`.
    static int countItems(QQuickItem* under, const QString& prefix) {
        int n = under->objectName().startsWith(prefix) ? 1 : 0;
        for (QQuickItem* child : under->childItems())
            n += countItems(child, prefix);
        return n;
    }
    QQuickItem* row(const std::string& taskID) {
        return find("taskRow-" + QString::fromStdString(taskID));
    }
    bool waitFor(const std::function<bool()>& condition) { return AppHarness::waitFor(condition); }
    // Waits for the item and the end of its animations.
    QQuickItem* waitForItem(const QString& name) {
        QQuickItem* item = nullptr;
        waitFor([&] { return (item = find(name)) && item->isVisible(); });
        QTest::qWait(50);
        return item;
    }

    QPoint centre(QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(window, button, {}, centre(item));
    }
    // A press, a few steps of movement and a release, as a hand would drag.
    void drag(QPoint from, QPoint to, int steps = 12) {
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        for (int i = 1; i <= steps; ++i) {
            QTest::mouseMove(window, from + (to - from) * i / steps);
            QTest::qWait(10);
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    }
    void type(const QString& text) {
        for (QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }
    void key(Qt::Key k) { QTest::keyClick(window, k); }

    // Anytime shown, `title` typed into quick add and Return: the new task's id, "" if none.
    std::string quickAddInAnytime(const QString& title) {
        state()->show(SidebarItem::forList(ListKind::anytime));
        click(waitForItem("quickAddField"));
        type(title);
        key(Qt::Key_Return);
        for (const auto& [id, task] : store()->tasks())
            if (task.title == title.toStdString())
                return id;
        return {};
    }

    std::string addTask(const std::string& title, std::optional<WhenInput> when = {}) {
        TaskDraft draft(title);
        draft.when = std::move(when);
        return store()->addTask(draft).id;
    }
    const QuilmTask& task(const std::string& id) { return store()->tasks().at(id); }

    // What the account holds when the window opens; nothing when unset.
    std::optional<Snapshot> seedSnapshot;
    std::unique_ptr<AppHarness> app;
    QQuickWindow* window = nullptr;
};

} // namespace quilm::test
