import QtQuick
import Quilm

// The ring around a small control that has the keyboard after Tab: without it the keyboard's
// place in the list pane cannot be seen. Put it inside the control.
Rectangle {
    // The control it rings: the item it is placed in.
    readonly property Item control: parent
    anchors.fill: parent
    anchors.margins: -3
    radius: Math.min(width, height) / 2
    color: "transparent"
    border.color: Theme.violet
    border.width: 2
    visible: control && control.visualFocus === true
    Accessible.ignored: true
}
