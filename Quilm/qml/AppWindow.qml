import QtQuick
import QtQuick.Controls
import Quilm

// One window of the app: the menu bar and the root view.
ApplicationWindow {
    id: window
    required property Session session
    // Set by the main window while it shows: what the menu commands act on. Null while the
    // sign-in form shows, so every command does nothing.
    property SceneState sceneState: null
    property QtObject sceneStore: null

    width: 980
    height: 680
    visible: true
    title: "Quilm"
    color: Theme.paper
    font: Theme.font(14, Theme.Regular)

    menuBar: QuilmMenuBar {
        commands: QuilmCommands {
            sceneState: window.sceneState
            store: window.sceneStore
        }
    }

    RootView {
        anchors.fill: parent
        session: window.session
    }
}
