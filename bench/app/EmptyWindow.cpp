// The yardsticks of the start-up benchmark: a QML window of the app's size with nothing in it
// (or, with --controls, the least window built with Qt Quick Controls; with --list, a Controls
// window listing 10,000 rows), which prints "first frame" once it has drawn and quits.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStringListModel>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    QStringListModel rows;
    if (app.arguments().contains(QStringLiteral("--list"))) {
        // The least window that shows what the app's first frame shows: a list of 10,000 rows
        // from C++, of which only the visible ones get a delegate.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QStringList titles;
        titles.reserve(10000);
        for (int i = 0; i < 10000; ++i)
            titles.append(
                QStringLiteral("Pick up the parcel from the post office, number %1").arg(i));
        rows.setStringList(titles);
        engine.setInitialProperties({{QStringLiteral("rows"), QVariant::fromValue(&rows)}});
        engine.loadData("import QtQuick\nimport QtQuick.Controls\n"
                        "ApplicationWindow { width: 980; height: 680; visible: true\n"
                        "  required property QtObject rows\n"
                        "  ListView { anchors.fill: parent; model: rows\n"
                        "    delegate: ItemDelegate { required property var model\n"
                        "      width: ListView.view.width; text: model.display } } }");
    } else if (app.arguments().contains(QStringLiteral("--controls"))) {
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
