import QtQuick
import QtQuick.Controls
import Quilm

// Placeholder until the list pane lands: shows one SidebarItem of one window.
Rectangle {
    id: pane
    objectName: "taskListView"
    required property QtObject store
    required property SceneState state
    required property sidebarItem item
    color: Theme.paper

    Label {
        anchors.centerIn: parent
        text: pane.item.kind + " " + pane.item.listKind + pane.item.id
        color: Theme.text
    }
}
