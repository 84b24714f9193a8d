pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quilm

// The inline editor of an open row: title, notes, steps, tags, the When / Deadline / More menus
// and the day picker. Return in the title or Escape commits and closes; Return in the tags
// commits; leaving the screen commits too (the C++ editor does it when it goes away).
FocusScope {
    id: editor
    required property Scene scene
    required property string taskID
    objectName: "taskEditor"
    implicitHeight: layout.implicitHeight

    TaskEditorModel {
        id: editorModel
        store: editor.scene.store
        state: editor.scene.state
        taskID: editor.taskID
    }

    // Escape, or Return in the title: the editor is about to close; the row takes the keyboard.
    signal closing()
    function focusTitle(reason) {
        title.forceActiveFocus(reason)
    }
    function close() {
        closing()
        editorModel.commitAndClose()
    }

    Keys.onEscapePressed: (event) => {
        editor.close()
        event.accepted = true
    }

    ColumnLayout {
        id: layout
        width: parent.width
        spacing: Theme.spacing

        // It wraps, as the row's title does, rather than hide a long title's start; past a few
        // lines it scrolls, as the notes do, so a very long title keeps the editor on screen.
        Flickable {
            id: titleArea
            objectName: "taskEditorTitleArea"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(title.implicitHeight, title.font.pixelSize * 1.45 * 4)
            contentHeight: title.implicitHeight
            clip: true
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            TextArea.flickable: EditorTextArea {
                id: title
                objectName: "taskEditorTitle"
                Accessible.name: placeholderText
                maximum: Limits.title
                placeholderText: qsTr("Title")
                placeholderTextColor: Theme.muted
                text: editorModel.title
                onEdited: (text) => { if (editorModel.title !== text) editorModel.title = text }
                font: Theme.font(Theme.calloutSize, Theme.Medium)
                color: Theme.text
                Keys.onReturnPressed: editor.close()
                Keys.onEnterPressed: editor.close()
            }
        }

        Flickable {
            Layout.fillWidth: true
            // From one line up to twelve, then it scrolls.
            Layout.preferredHeight: Math.min(notes.implicitHeight, notes.font.pixelSize * 1.45 * 12)
            contentHeight: notes.implicitHeight
            clip: true
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            TextArea.flickable: EditorTextArea {
                id: notes
                objectName: "taskEditorNotes"
                Accessible.name: placeholderText
                maximum: Limits.notes
                placeholderText: qsTr("Notes")
                placeholderTextColor: Theme.muted
                text: editorModel.notes
                onEdited: (text) => { if (editorModel.notes !== text) editorModel.notes = text }
                color: Theme.muted
            }
        }

        Column {
            Layout.fillWidth: true
            spacing: Theme.spacingSmall
            Repeater {
                model: editorModel.checklist
                RowLayout {
                    id: step
                    required property var modelData
                    width: parent.width
                    spacing: Theme.spacing
                    ToolButton {
                        objectName: "step-" + step.modelData.title
                        Accessible.name: step.modelData.done ? qsTr("Mark step not done") : qsTr("Mark step done")
                        implicitWidth: 16
                        implicitHeight: 16
                        padding: 0
                        icon.name: step.modelData.done ? "checkmark.circle.fill" : "circle"
                        icon.width: 16
                        icon.height: 16
                        ControlTone.tone: step.modelData.done ? ControlTone.Accent : ControlTone.Plain
                        onClicked: editorModel.toggleStep(step.modelData.id)
                    }
                    Label {
                        Layout.fillWidth: true
                        text: step.modelData.title
                        readonly property font base: Theme.font(Theme.bodySize, Theme.Regular)
                        font.family: base.family
                        font.pixelSize: base.pixelSize
                        font.weight: base.weight
                        font.strikeout: step.modelData.done
                        color: step.modelData.done ? Theme.muted : Theme.text
                        elide: Text.ElideRight
                    }
                    ToolButton {
                        objectName: "removeStep-" + step.modelData.title
                        Accessible.name: qsTr("Remove Step")
                        implicitWidth: 16
                        implicitHeight: 16
                        padding: 0
                        icon.name: "xmark"
                        icon.width: 12
                        icon.height: 12
                        onClicked: editorModel.removeStep(step.modelData.id)
                    }
                }
            }
            RowLayout {
                width: parent.width
                spacing: Theme.spacing
                Symbol { name: "plus"; color: Theme.muted; size: 16; Accessible.ignored: true }
                TextField {
                    objectName: "taskEditorNewStep"
                    Accessible.name: placeholderText
                    Layout.fillWidth: true
                    placeholderText: qsTr("Add a step")
                    text: editorModel.newStep
                    onTextEdited: editorModel.newStep = text
                    validator: TextLimitValidator { maximum: Limits.checklistItemTitle }
                    maximumLength: Limits.units(Limits.checklistItemTitle)
                    // A full checklist takes no more steps.
                    enabled: editorModel.canAddStep
                    font: Theme.font(Theme.bodySize, Theme.Regular)
                    ControlVariant.variant: ControlVariant.Frameless
                    padding: 0
                    onAccepted: editorModel.addStep()
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            // The same column as the steps' symbol and text.
            spacing: Theme.spacing
            Symbol {
                name: "tag"
                color: Theme.muted
                size: 14
                Layout.preferredWidth: 16
                Accessible.ignored: true
            }
            TextField {
                objectName: "taskEditorTags"
                Accessible.name: qsTr("Tags")
                Accessible.description: placeholderText
                Layout.fillWidth: true
                placeholderText: qsTr("Tags, separated by commas")
                text: editorModel.tags
                onTextEdited: editorModel.tags = text
                validator: TagsValidator {}
                maximumLength: Limits.tagsFieldUnits
                font: Theme.font(Theme.bodySize, Theme.Regular)
                ControlVariant.variant: ControlVariant.Frameless
                padding: 0
                onAccepted: editorModel.commit()
            }
        }

        RowLayout {
            id: dates
            Layout.fillWidth: true
            spacing: Theme.spacing

            // The menus and the day picker are made when first opened: most edits never open
            // them, and making them with the editor doubled its cost.
            MenuButton {
                id: whenButton
                objectName: "whenMenuButton"
                icon.name: "calendar"
                text: editorModel.whenLabel
                onClicked: whenMenu.get().popup(whenButton, 0, whenButton.height)
                LazyPopup {
                    id: whenMenu
                    host: whenButton
                    Menu {
                        objectName: "whenMenu"
                        MenuItem { objectName: "when-Today"; text: qsTr("Today"); onTriggered: editorModel.perform(TaskAction.Today) }
                        MenuItem { objectName: "when-Tomorrow"; text: qsTr("Tomorrow"); onTriggered: editorModel.perform(TaskAction.Tomorrow) }
                        MenuItem { objectName: "when-Pick"; text: qsTr("Pick a Date…"); onTriggered: editorModel.openPicker(TaskEditorModel.When) }
                        MenuSeparator {}
                        MenuItem { objectName: "when-Anytime"; text: qsTr("Anytime"); onTriggered: editorModel.perform(TaskAction.Anytime) }
                        MenuItem { objectName: "when-Someday"; text: qsTr("Someday"); onTriggered: editorModel.perform(TaskAction.Someday) }
                        MenuItem { objectName: "when-Inbox"; text: qsTr("Inbox"); onTriggered: editorModel.perform(TaskAction.Inbox) }
                    }
                }
            }
            MenuButton {
                id: deadlineButton
                objectName: "deadlineMenuButton"
                icon.name: "flag"
                text: editorModel.deadlineLabel
                onClicked: deadlineMenu.get().popup(deadlineButton, 0, deadlineButton.height)
                LazyPopup {
                    id: deadlineMenu
                    host: deadlineButton
                    Menu {
                        objectName: "deadlineMenu"
                        MenuItem { objectName: "deadline-Pick"; text: qsTr("Pick a Date…"); onTriggered: editorModel.openPicker(TaskEditorModel.Deadline) }
                        MenuItem {
                            objectName: "deadline-Remove"
                            text: qsTr("Remove Deadline")
                            enabled: editorModel.hasDeadline
                            visible: editorModel.hasDeadline
                            height: visible ? implicitHeight : 0
                            ControlTone.tone: ControlTone.Destructive
                            onTriggered: editorModel.removeDeadline()
                        }
                    }
                }
            }
            Item { Layout.fillWidth: true }
            MenuButton {
                id: moreButton
                objectName: "moreMenuButton"
                Accessible.name: qsTr("More")
                icon.name: "ellipsis"
                implicitWidth: 36
                implicitHeight: 28
                onClicked: {
                    const menu = moreMenu.get()
                    menu.entries = editorModel.menuEntries()
                    menu.popup(moreButton, 0, moreButton.height)
                }
                LazyPopup {
                    id: moreMenu
                    host: moreButton
                    TaskMenu {
                        objectName: "moreMenu"
                        onChosen: (action, argument) => editorModel.perform(action, argument)
                    }
                }
            }
        }
    }

    LazyPopup {
        id: picker
        host: dates
        DayPicker {
            objectName: "dayPicker"
            y: dates.height + 4
            title: editorModel.pickerTitle
            // qmllint disable type
            // (Qt 6.4's qmllint does not know QDate properties; QML reads them as dates.)
            day: editorModel.pickerDate
            // qmllint enable type
            onPicked: (day) => editorModel.pick(day)
            onClosed: {
                editorModel.closePicker()
                // Back to the editor, so that Escape closes it next.
                editor.forceActiveFocus()
            }
        }
    }
    Connections {
        target: editorModel
        function onDatePickerChanged() {
            if (editorModel.datePicker !== TaskEditorModel.NoPicker)
                picker.get().open()
            else if (picker.made)
                picker.made.close()
        }
    }

    Component.onCompleted: if (editor.scene.state.claimEditorFocus()) title.forceActiveFocus()
}
