import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quilm

// A project in the Trash, with "Put Back".
Pane {
    id: projectRow
    property string title
    property string projectId
    signal putBack()
    objectName: "trashedProject-" + projectId
    readonly property Item keyboardItem: putBack
    topPadding: Theme.spacingCompact
    bottomPadding: Theme.spacingCompact
    background: null

    // The row is the pane's one child, not its contentItem: a content item with ids inside
    // could not be made late.
    RowLayout {
        anchors.fill: parent
        spacing: Theme.spacingMedium
        Symbol {
            name: "circle.dashed"
            color: Theme.muted
            size: 20
            Accessible.ignored: true
        }
        Column {
            Layout.fillWidth: true
            spacing: Theme.spacingTiny
            Label { text: projectRow.title; color: Theme.text; width: parent.width; elide: Text.ElideRight }
            Label { text: qsTr("Project"); font: Theme.font(Theme.captionSize, Theme.Regular); color: Theme.muted }
        }
        Button {
            id: putBack
            objectName: "putBackProject-" + projectRow.projectId
            text: qsTr("Put Back")
            Accessible.name: text
            Accessible.description: projectRow.title
            // The list's keyboard stops here, not Tab.
            focusPolicy: Qt.NoFocus
            flat: true
            onClicked: projectRow.putBack()
        }
    }
}
