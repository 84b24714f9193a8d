#pragma once

// The application: one Session for the process, one QML engine, and any number of windows on
// them, each showing the main window while the session has a store and the sign-in form
// otherwise.

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QQmlApplicationEngine;
class QQmlComponent;
class QQuickWindow;

namespace quilm {

class Session;
struct SessionEnvironment;

class QuilmApp final : public QObject {
    Q_OBJECT

public:
    // Needs a QGuiApplication. Registers the fonts, compiles the window and makes the session.
    explicit QuilmApp(SessionEnvironment environment, QObject* parent = nullptr);
    ~QuilmApp() override;

    Session* session() const { return session_; }
    QQmlApplicationEngine* engine() const { return engine_.get(); }
    // Opens one more window (980 x 680); nothing when the window's QML fails to load.
    QQuickWindow* openWindow();
    const std::vector<QPointer<QQuickWindow>>& windows() const { return windows_; }
    // Closes every window and ends the event loop with exit code 0.
    void quit();

private:
    Session* session_ = nullptr;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    std::unique_ptr<QQmlComponent> windowComponent_;
    std::vector<QPointer<QQuickWindow>> windows_;
    bool quitting_ = false;
};

// The process entry: runs the app until its last window closes.
int runQuilmApp(int argc, char** argv);

} // namespace quilm
