import QtQuick
import QtQuick.Controls
import Quilm

// A borderless button with a small symbol and a label, that opens a menu.
AbstractButton {
    id: button
    property string symbol
    Accessible.name: text
    hoverEnabled: true
    padding: 4
    background: Rectangle {
        radius: 6
        color: button.hovered || button.pressed ? Theme.line : "transparent"
        opacity: 0.5
    }
    FocusRing { radius: 8 }
    contentItem: Row {
        spacing: 4
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: button.symbol
            color: Theme.muted
            size: 13
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.text !== "" && button.symbol !== "ellipsis"
            text: button.text
            font: Theme.font(13, Theme.Regular)
            color: Theme.muted
        }
    }
}
