#pragma once

// Drives the main window as a user would: a signed-in app on a seeded account, and clicks and
// typing aimed at items found by objectName (menu entries included, once their menu is open).
//
//   MainWindowDriver ui(MainWindowDriver::realisticAccount(), transport);
//   ui.click("addMenuButton");
//   ui.click("addNewProjectItem");

#include "AppHarness.h"

#include "Model/Snapshot.h"
#include "scene/Scene.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace quilm::test {

class MainWindowDriver {
public:
    // 2025-03-04 09:30 UTC, in UTC: the day every seeded date is relative to.
    static QDateTime now();
    // Several projects (one with headings, deadlines due and ahead), two areas, tags, tasks in
    // every list, three completed this week and one in the Trash.
    static Snapshot realisticAccount();

    // Signs in with stored credentials to the seeded account, talking through the transport,
    // on the fixed day of now(), and opens a window.
    MainWindowDriver(Snapshot seed, std::shared_ptr<HTTPTransport> transport);
    // Opens a window of an app on this environment.
    explicit MainWindowDriver(SessionEnvironment environment);

    AppHarness& app() { return app_; }
    QQuickWindow* window() const { return window_; }
    QuilmStore& store() { return *app_.session().store(); }
    // The scene the window's main view published, and its state.
    Scene& scene();
    SceneState& state() { return *scene().state(); }

    // The item under the window with this objectName, shown or not; nothing when absent.
    QQuickItem* find(const QString& objectName) const;
    // The item under the window, waiting until it shows.
    QQuickItem* item(const QString& objectName);
    // The open popup (menu, dialog) of this name, once one is; nothing when none opens. A popup
    // belongs to its button or a view around it: every item of the window is asked.
    QObject* openedPopup(const QString& objectName);
    // Clicks the middle of the item; false when it never showed.
    bool click(const QString& objectName, Qt::MouseButton button = Qt::LeftButton);
    void click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton);
    void type(const QString& text);
    void press(Qt::Key key);
    // Clears the focused field (select all, delete) and types the text.
    void retype(const QString& text);
    // Brings the whole window into a picture under build/screenshots.
    QString screenshot(const QString& name);

private:
    AppHarness app_;
    QQuickWindow* window_ = nullptr;
};

} // namespace quilm::test
