import QtQuick
import QtQuick.Controls
import Quilm

// The placeholder of an empty list: a growing flower over a muted message, read as the message.
Item {
    id: view
    property int seed: 0
    property string message

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight + 48
    Accessible.role: Accessible.StaticText
    Accessible.name: message
    // The list pane shows a new placeholder for a new seed: it grows again.
    onSeedChanged: flower.grow()

    Column {
        id: column
        y: 48
        width: view.width
        spacing: 14

        FlowerView {
            id: flower
            objectName: "emptyListFlower"
            anchors.horizontalCenter: parent.horizontalCenter
            seed: view.seed
            size: 17
            grows: true
        }

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: view.message
            color: Theme.muted
            Accessible.ignored: true
        }
    }
}
