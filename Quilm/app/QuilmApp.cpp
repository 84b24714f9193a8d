#include "app/QuilmApp.h"

#include "app/AppFont.h"
#include "app/Symbols.h"
#include "session/Session.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>

namespace quilm {

QuilmApp::QuilmApp(SessionEnvironment environment, QObject* parent)
    : QObject(parent), engine_(std::make_unique<QQmlApplicationEngine>()) {
    registerFonts();
    engine_->addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
    session_ = new Session(std::move(environment), this);
}

QuilmApp::~QuilmApp() {
    for (const QPointer<QQuickWindow>& window : windows_)
        delete window.data();
}

QQuickWindow* QuilmApp::openWindow() {
    QQmlComponent component(engine_.get(), QUrl(QStringLiteral("qrc:/Quilm/AppWindow.qml")));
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
    windows_.emplace_back(window);
    window->show();
    return window;
}

int runQuilmApp(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quilm"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QuilmApp quilm(applicationSessionEnvironment());
    if (!quilm.openWindow())
        return 1;
    return app.exec();
}

} // namespace quilm
