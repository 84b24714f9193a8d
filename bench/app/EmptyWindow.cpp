// The yardsticks of the start-up benchmark: a QML window of the app's size with nothing in it
// (or, with --controls, the least window built with Qt Quick Controls), which prints "first
// frame" once it has drawn and quits.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    if (app.arguments().contains(QStringLiteral("--controls"))) {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        engine.loadData(
            "import QtQuick\nimport QtQuick.Controls\n"
            "ApplicationWindow { width: 980; height: 680; visible: true\n"
            "  menuBar: MenuBar { Menu { title: \"File\"; MenuItem { text: \"Quit\" } } }\n"
            "  TextField { placeholderText: \"Search\" } }");
    } else {
        engine.loadData("import QtQuick\nWindow { width: 980; height: 680; visible: true }");
    }
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [] {
            std::puts("first frame");
            std::fflush(stdout);
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
    return app.exec();
}
