import QtQuick
import QtQuick.Controls
import Quilm

// The title bar of a sheet: its title centred, one button at the trailing end.
Item {
    id: header
    property string title
    property alias buttonText: button.text
    property alias buttonName: button.objectName
    signal buttonClicked()

    implicitHeight: 48

    Label {
        anchors.centerIn: parent
        text: header.title
        font: Theme.font(Theme.calloutSize, Theme.Bold)
        color: Theme.text
    }

    Button {
        id: button
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingLarge
        anchors.verticalCenter: parent.verticalCenter
        Accessible.name: text
        flat: true
        font: Theme.font(Theme.bodySize, Theme.Medium)
        onClicked: header.buttonClicked()
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.line
    }
}
