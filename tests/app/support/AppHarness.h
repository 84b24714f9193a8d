#pragma once

// Runs the real app in the test process: a QuilmApp on an environment the test chooses, windows
// loaded from the real QML, and lookups by objectName.
//
//   quilm::test::AppHarness app(quilm::test::AppHarness::memoryEnvironment(transport));
//   QQuickWindow* window = app.openWindow();
//   QQuickItem* form = app.find(window, "signInView");

#include "app/QuilmApp.h"
#include "session/Session.h"

#include "MemoryCredentialStore.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quilm::test {

class AppHarness {
public:
    explicit AppHarness(SessionEnvironment environment);
    ~AppHarness();

    // Credentials in memory, snapshots in memory, the given transport and default address.
    static SessionEnvironment
    memoryEnvironment(std::shared_ptr<HTTPTransport> transport,
                      std::optional<Credentials> stored = std::nullopt,
                      std::string defaultServerAddress = "http://quilm.test");

    QuilmApp& app() { return *app_; }
    Session& session() { return *app_->session(); }
    // Opens a window and waits until it has been laid out.
    QQuickWindow* openWindow();

    // The first item of the window with this objectName: among its QObject children that are in
    // the window, then in the visual tree, where delegates and popups live without a QObject
    // parent; nothing when absent.
    static QQuickItem* find(QQuickWindow* window, const QString& objectName);
    // Any QObject (menus and popups are not items) under the window with this objectName.
    static QObject* findObject(QQuickWindow* window, const QString& objectName);
    // Spins the event loop until the condition holds or the time is up; true when it held.
    static bool waitFor(const std::function<bool()>& condition,
                        std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Saves a picture of the window as <build>/screenshots/<name>.png; gives its path.
    static QString screenshot(QQuickWindow* window, const QString& name);

private:
    std::unique_ptr<QuilmApp> app_;
};

} // namespace quilm::test
