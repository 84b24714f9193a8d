import QtQuick
import QtQuick.Controls
import Quilm

// One window of the app: the menu bar and the root view.
ApplicationWindow {
    id: window
    required property Session session
    // What the menu commands act on: null while the sign-in form shows, so every command does
    // nothing.
    readonly property Scene scene: root.scene

    // 980 x 680 of content, the menu bar above it.
    width: 980
    height: 680 + menuBar.implicitHeight
    // Room for the sidebar and the list pane side by side (200 + 320 at their narrowest), and
    // for every sheet with its margins (the devices sheet: 420 x 360 and 40 around).
    minimumWidth: 640
    minimumHeight: 520 + menuBar.implicitHeight
    title: "Quilm"
    color: Theme.paper
    font: Theme.defaultFont

    menuBar: QuilmMenuBar {
        commands: QuilmCommands {
            scene: window.scene
        }
    }

    RootView {
        id: root
        anchors.fill: parent
        session: window.session
    }
}
