import QtQuick
import QtQuick.Controls
import Quilm

// A project of the search or area header: its title as stored, the whole width clickable.
AbstractButton {
    id: button
    required property string projectId
    required property string title

    objectName: "projectButton:" + projectId
    Accessible.name: title
    Accessible.role: Accessible.Button
    width: parent ? parent.width : implicitWidth
    implicitHeight: 30
    hoverEnabled: true

    background: Rectangle {
        radius: 6
        color: button.down ? Theme.line : button.hovered ? Theme.hover
                                                         : "transparent"
    }
    FocusRing { radius: 9 }
    contentItem: Row {
        spacing: 8
        leftPadding: 4
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "circle.dashed"
            color: Theme.violet
            size: 15
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: button.title
            textFormat: Text.PlainText
            font: Theme.font(14, Theme.Regular)
            color: Theme.text
        }
    }
}
