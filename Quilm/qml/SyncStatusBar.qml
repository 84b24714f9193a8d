import QtQuick
import QtQuick.Controls
import Quilm

// The strip under the sidebar while syncing is offline, needs a new sign-in or failed. Takes no
// space otherwise.
Rectangle {
    id: strip
    required property QuilmStore store
    objectName: "syncStatusBar"
    Accessible.name: statusModel.text
    visible: statusModel.shown
    implicitHeight: visible ? content.implicitHeight + 16 : 0
    color: Theme.statusStrip

    SyncStatusModel {
        id: statusModel
        store: strip.store
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        height: 1
        color: Theme.line
    }

    Row {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: Theme.spacingCompact
        Symbol {
            y: 1
            name: statusModel.symbol
            color: Theme.muted
            size: 13
        }
        Label {
            objectName: "syncStatusText"
            width: content.width - 19
            text: statusModel.text
            textFormat: Text.PlainText
            font: Theme.font(Theme.footnoteSize, Theme.Regular)
            color: Theme.muted
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
