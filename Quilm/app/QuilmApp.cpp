#include "app/QuilmApp.h"

#include "Store/QuilmStore.h"
#include "app/AppFont.h"
#include "app/ButtonAccessibility.h"
#include "app/ButtonKeys.h"
#include "app/HeapWarmup.h"
#include "app/MenuOpening.h"
#include "app/PasswordAccessibility.h"
#include "app/PluginPreload.h"
#include "app/SingleInstance.h"
#include "app/Symbols.h"
#include "app/Theme.h"
#include "session/Session.h"
#include "session/SignInReadAhead.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTimer>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(lcApp, "app.quilm.app")

namespace quilm {

namespace {

// Deletes a window with Qt's accessibility off. Once an accessibility client has read a window,
// Qt 6.4 reports each of its items hidden as the window's destructor takes them down, and
// building those reports walks up to parents that are already gone.
void dismantle(QQuickWindow* window) {
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    QPlatformAccessibility* accessibility = integration ? integration->accessibility() : nullptr;
    const bool active = accessibility && accessibility->isActive();
    if (active)
        accessibility->setActive(false);
    delete window;
    if (active)
        accessibility->setActive(true);
}

// A closed window goes away with everything it runs (its sync loop included), unless the window
// itself refused to close.
class ClosedWindowReaper final : public QObject {
public:
    explicit ClosedWindowReaper(QQuickWindow* window) : QObject(window), window_(window) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            QTimer::singleShot(0, window_, [window = window_] {
                if (!window->isVisible())
                    dismantle(window);
            });
        }
        return false;
    }

private:
    QQuickWindow* window_;
};

} // namespace

QuilmApp::QuilmApp(SessionEnvironment environment, QObject* parent) : QObject(parent) {
    // The fonts' thread and the engine's QML loader (which compiles the window while this
    // thread waits) are the next threads to allocate: each finds heap room left for it.
    handOverThreadHeaps();
    // The font files and the symbols' icons are parsed, and the common cuts matched and loaded,
    // on a thread of their own while the engine is made and the window compiles; nothing draws
    // text or a symbol before the window is made.
    std::future<void> fonts = std::async(std::launch::async, [] {
        registerFonts();
        parseSymbols();
        Theme::prepareCommonFonts();
    });
    engine_ = std::make_unique<QQmlApplicationEngine>();
    installPasswordAccessibility();
    installButtonAccessibility();
    installButtonKeys();
    MenuOpening::instance();
    // The app's modules sit at the root of the resources: the controls style imports Quilm
    // from there.
    engine_->addImportPath(QStringLiteral("qrc:/"));
    engine_->addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
    // Compiled before the session is made, while a sign-in read ahead may still be under way.
    windowComponent_ = std::make_unique<QQmlComponent>(
        engine_.get(), QUrl(QStringLiteral("qrc:/Quilm/AppWindow.qml")));
    fonts.get();
    session_ = new Session(std::move(environment), this);
    // Qt.quit() from the menu's Quit and its shortcut.
    connect(engine_.get(), &QQmlEngine::quit, this, &QuilmApp::quit);
}

void QuilmApp::quit() {
    if (std::exchange(quitting_, true))
        return;
    qCInfo(lcApp, "Quitting");
    for (const QPointer<QQuickWindow>& window : windows_) {
        if (window)
            window->close();
    }
    // Saves run on the store's writer thread: the last one reaches the disk before the app goes.
    if (QuilmStore* store = session_ ? session_->store() : nullptr)
        store->flush();
    QCoreApplication::exit(0);
}

QuilmApp::~QuilmApp() {
    for (const QPointer<QQuickWindow>& window : windows_) {
        if (window)
            dismantle(window.data());
    }
}

QQuickWindow* QuilmApp::openWindow() {
    QQmlComponent& component = *windowComponent_;
    // Qt 6.4 crashes when a component that failed to load is asked for an instance.
    if (!component.isReady()) {
        qWarning("Could not open a window: %s", qPrintable(component.errorString()));
        return nullptr;
    }
    QObject* object = component.createWithInitialProperties(
        {{QStringLiteral("session"), QVariant::fromValue(session_)}});
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window) {
        qWarning("Could not open a window: %s", qPrintable(component.errorString()));
        delete object;
        return nullptr;
    }
    std::erase_if(windows_, [](const QPointer<QQuickWindow>& open) { return open.isNull(); });
    windows_.emplace_back(window);
    window->installEventFilter(new ClosedWindowReaper(window));
    // A stored sign-in's store is made on another thread while the window's objects are made
    // for it; the window shows once it holds the account.
    session_->finishRestoring();
    window->show();
    return window;
}

namespace {

// QUILM_FIRST_FRAME=<file.png | ->: once the first window has drawn, save its picture (unless
// "-"), print what it shows and quit. For the end-to-end tests and the start-up benchmark.
void reportFirstFrame(QQuickWindow* window, const QString& target) {
    // The frame may be swapped on the render thread; the report is made on the window's own.
    auto reported = std::make_shared<bool>(false);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window, target, reported] {
            if (std::exchange(*reported, true))
                return;
            if (target != u"-")
                window->grabWindow().save(target);
            const char* content =
                window->findChild<QObject*>(QStringLiteral("mainView"))     ? "mainView"
                : window->findChild<QObject*>(QStringLiteral("signInView")) ? "signInView"
                                                                            : "nothing";
            std::printf("first frame: %s\n", content);
            std::fflush(stdout);
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
}

} // namespace

int runQuilmApp(int argc, char** argv) {
    // Settled before any window system is needed: a later launch only hands over and leaves.
    SingleInstance instance;
    switch (instance.start()) {
    case SingleInstance::Start::handedOver:
        return 0;
    case SingleInstance::Start::failed:
        std::fprintf(stderr, "Quilm is already running but does not answer.\n");
        return 1;
    case SingleInstance::Start::primary:
        break;
    }

    // The window's QML plugins are loaded meanwhile, not by the QML loader while it compiles.
    preloadQmlPlugins();
    // A start signed in to a big account takes about 8 MB of heap on this thread by its first
    // frame. Each page warmed beyond what is used costs the other threads of the start too:
    // faulting pages in holds the process's memory map they also need.
    if (std::thread warming = warmHeap(std::size_t{10} << 20); warming.joinable())
        warming.detach();
    // Compiling the window takes about 5 MB on the QML loader's thread.
    leaveThreadHeaps(2, std::size_t{6} << 20);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quilm"));
    Theme::useStyle();
    // The keychain and the snapshot are read while the window is being set up.
    QuilmApp quilm(readSignInAhead(applicationSessionEnvironment()));
    QQuickWindow* first = quilm.openWindow();
    if (!first)
        return 1;
    QObject::connect(first, &QQuickWindow::frameSwapped, &app, endHeapWarmup,
                     Qt::SingleShotConnection);
    if (const QString target = qEnvironmentVariable("QUILM_FIRST_FRAME"); !target.isEmpty())
        reportFirstFrame(first, target);

    QObject::connect(&instance, &SingleInstance::windowRequested, &quilm, [&quilm] {
        quilm.openWindow();
        const auto open = std::ranges::count_if(
            quilm.windows(), [](const QPointer<QQuickWindow>& window) { return !window.isNull(); });
        qCInfo(lcApp, "Opened a window for another launch; %d open", static_cast<int>(open));
    });
    // Later launches are answered from the first frame on: listening makes and removes a folder
    // for the socket's access rights, which would hold that frame back. A launch that comes
    // sooner waits for it; a window that never draws keeps them waiting a second at most.
    auto listen = [&instance, asked = std::make_shared<bool>(false)] {
        if (std::exchange(*asked, true))
            return;
        if (!instance.listen())
            qCWarning(lcApp, "Later launches cannot reach this one: %s",
                      qPrintable(instance.socketPath()));
    };
    QObject::connect(first, &QQuickWindow::frameSwapped, &app, listen, Qt::SingleShotConnection);
    QTimer::singleShot(std::chrono::seconds(1), &app, listen);
    return app.exec();
}

} // namespace quilm
