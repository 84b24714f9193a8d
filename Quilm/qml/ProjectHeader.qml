pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quilm

// A project's editable header: name, notes, deadline, options and the new-heading field. The
// name and notes go to the store on submit and when the header goes away or turns to another
// project (its model sees to that), never per keystroke.
ColumnLayout {
    id: project
    required property Scene scene
    required property string projectId
    objectName: "projectHeader"
    spacing: Theme.spacingCompact

    ProjectHeaderModel {
        id: projectModel
        store: project.scene.store
        state: project.scene.state
        recordID: project.projectId
    }

    Item { implicitHeight: 0 }

    RowLayout {
        spacing: Theme.spacingMedium
        Layout.fillWidth: true
        Symbol {
            Accessible.ignored: true
            name: "circle.dashed"
            color: Theme.violet
            size: 22
        }
        HeaderNameField {
            objectName: "projectNameField"
            Accessible.name: "Project name"
            Layout.fillWidth: true
            placeholderText: "Project name"
            text: projectModel.title
            onTextEdited: projectModel.title = text
            onAccepted: projectModel.commit()
        }
        ToolButton {
            objectName: "projectOptionsButton"
            Accessible.name: "Project Options"
            icon.name: "ellipsis.circle"
            icon.width: 18
            icon.height: 18
            onClicked: optionsMenu.get().popup()
        }
    }

    TextArea {
        objectName: "projectNotesField"
        Accessible.name: "Notes"
        Layout.fillWidth: true
        placeholderText: "Notes"
        text: projectModel.notes
        onTextChanged: if (activeFocus) projectModel.notes = text
        color: Theme.muted
        // Return submits; Shift-Return starts a new line.
        Keys.onReturnPressed: event => {
            if (event.modifiers & Qt.ShiftModifier) {
                event.accepted = false
                return
            }
            projectModel.commit()
        }
        Keys.onEnterPressed: projectModel.commit()
    }

    Row {
        objectName: "deadlineLabel"
        Accessible.name: deadlineText.text
        visible: projectModel.hasDeadline
        spacing: 5
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "flag.fill"
            color: deadlineText.color
            size: 12
        }
        Label {
            id: deadlineText
            objectName: "deadlineText"
            text: projectModel.deadlineText
            font: Theme.font(Theme.footnoteSize, Theme.Regular)
            color: projectModel.deadlineDue ? Theme.coral : Theme.muted
        }
    }

    TextField {
        id: headingField
        objectName: "newHeadingField"
        Accessible.name: "New heading"
        visible: projectModel.addingHeading
        Layout.preferredWidth: 320
        placeholderText: "New heading"
        text: projectModel.newHeading
        onTextEdited: projectModel.newHeading = text
        onAccepted: projectModel.addHeading()
        onVisibleChanged: if (visible) forceActiveFocus()
    }

    LazyPopup {
        id: optionsMenu
        host: project
        Menu {
            objectName: "projectOptionsMenu"
            MenuItem {
                objectName: "addHeadingItem"
                text: "Add Heading"
                icon.name: "text.line.first.and.arrowtriangle.forward"
                onTriggered: projectModel.addingHeading = true
            }
            MenuSeparator {}
            MenuItem {
                objectName: "completeProjectItem"
                text: "Complete Project"
                icon.name: "checkmark.circle"
                onTriggered: projectModel.finish(TaskStatus.Completed)
            }
            MenuItem {
                objectName: "cancelProjectItem"
                text: "Cancel Project"
                icon.name: "xmark.circle"
                onTriggered: projectModel.finish(TaskStatus.Canceled)
            }
            MenuItem {
                objectName: "deleteProjectItem"
                text: "Delete Project"
                icon.name: "trash"
                ControlTone.tone: ControlTone.Destructive
                onTriggered: projectModel.trash()
            }
        }
    }
}
