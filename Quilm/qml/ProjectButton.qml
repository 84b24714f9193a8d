import QtQuick
import QtQuick.Controls
import Quilm

// A project of the search or area header: its title as stored, the whole width clickable.
ItemDelegate {
    required property string projectId
    required property string title

    objectName: "projectButton:" + projectId
    Accessible.name: title
    Accessible.role: Accessible.Button
    width: parent ? parent.width : implicitWidth
    leftPadding: Theme.spacingSmall
    text: title
    icon.name: "circle.dashed"
    font: Theme.font(Theme.calloutSize, Theme.Regular)
}
