import QtQuick
import QtQuick.Controls
import Quilm

// The header of the list pane for one SidebarItem. Placeholder.
Item {
    required property QtObject store
    required property SceneState state
    required property sidebarItem item
    objectName: "listHeader"
    implicitHeight: 48
}
