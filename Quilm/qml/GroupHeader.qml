import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quilm

// The title of a group: a project's heading in violet with its "Heading Options" button, which
// asks the list for its menu, or a day of Upcoming in muted colour.
Pane {
    id: header
    property string title
    property bool isHeading: false
    signal optionsRequested()
    objectName: "groupHeader-" + title
    background: null
    // A heading's options take the list's keyboard; a day's title does not.
    readonly property Item keyboardItem: isHeading ? options : null

    // The row is the pane's one child, not its contentItem: a content item with ids inside
    // could not be made late.
    RowLayout {
        anchors.fill: parent
        spacing: Theme.spacing
        Label {
            Layout.fillWidth: true
            text: header.title
            elide: Text.ElideRight
            font: Theme.font(Theme.calloutSize, Theme.Bold)
            color: header.isHeading ? Theme.violet : Theme.muted
        }
        ToolButton {
            id: options
            objectName: "headingOptions-" + header.title
            // The list's keyboard stops here, not Tab.
            focusPolicy: Qt.NoFocus
            visible: header.isHeading
            Accessible.name: qsTr("Heading Options")
            implicitWidth: 28
            implicitHeight: 24
            icon.name: "ellipsis"
            icon.width: 14
            icon.height: 14
            onClicked: header.optionsRequested()
        }
    }
}
