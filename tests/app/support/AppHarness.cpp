/*
 * Builds a QuilmApp over a session environment the test chooses and gives tests ways to open its
 * windows, find items and objects in them by objectName, spin the event loop until a condition
 * holds, and save pictures of a window. memoryEnvironment makes an environment whose credentials
 * and snapshots stay in memory. The lookups and waits are static, so they work on any window.
 */
#include "AppHarness.h"

#include "Model/SnapshotStorage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTest>

namespace quilm::test {

AppHarness::AppHarness(SessionEnvironment environment)
    : app_(std::make_unique<QuilmApp>(std::move(environment))) {}

AppHarness::~AppHarness() = default;

SessionEnvironment AppHarness::memoryEnvironment(std::shared_ptr<HTTPTransport> transport,
                                                 std::optional<Credentials> stored,
                                                 std::string defaultServerAddress) {
    SessionEnvironment environment;
    // The credential store is made from `stored`, which may be empty.
    environment.credentialStore = std::make_shared<MemoryCredentialStore>(std::move(stored));
    environment.transport = std::move(transport);
    // Each call gives a new MemorySnapshotStorage and ignores the credentials, so no two sign-ins
    // share one.
    environment.makeStorage = [](const Credentials&) {
        return std::make_shared<MemorySnapshotStorage>();
    };
    environment.defaultServerAddress = std::move(defaultServerAddress);
    return environment;
}

QQuickWindow* AppHarness::openWindow() {
    QQuickWindow* window = app_->openWindow();
    // A null window comes back as is, with no wait. The result of the wait is dropped: a window
    // that never shows is still returned once its wait times out.
    if (window)
        (void)QTest::qWaitForWindowExposed(window);
    return window;
}

namespace {

// Depth-first, parent before children, so the first match in that order wins; root must not be
// null.
QQuickItem* findInTree(QQuickItem* root, const QString& objectName) {
    if (root->objectName() == objectName)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findInTree(child, objectName))
            return found;
    }
    return nullptr;
}

} // namespace

QQuickItem* AppHarness::find(QQuickWindow* window, const QString& objectName) {
    if (!window)
        return nullptr;
    // QML parents declared items to the window object, not to its content item. A view that
    // gave way lingers a while outside the window's visual tree: it is not the window's.
    const QList<QQuickItem*> named = window->findChildren<QQuickItem*>(objectName);
    // Of several items with the name, the first whose window() is this one is taken; if none is,
    // the visual tree is searched from the content item.
    for (QQuickItem* item : named) {
        if (item->window() == window)
            return item;
    }
    return findInTree(window->contentItem(), objectName);
}

QObject* AppHarness::findObject(QQuickWindow* window, const QString& objectName) {
    if (!window)
        return nullptr;
    return window->findChild<QObject*>(objectName);
}

// The condition is checked before any wait, so one that already holds gives true at once. The
// deadline is checked only between turns of 20 ms of events plus 5 ms of qWait, so a slow
// condition can run past the limit.
bool AppHarness::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

QString AppHarness::screenshot(QQuickWindow* window, const QString& name) {
    const QString folder = QStringLiteral(QUILM_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    // A failed save is not reported; the path comes back either way.
    window->grabWindow().save(path);
    return path;
}

} // namespace quilm::test
