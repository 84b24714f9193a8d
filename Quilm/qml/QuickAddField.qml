import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quilm

// "New To-Do": type a title and press Return; the task is filed for the list shown, the field
// empties and keeps the keyboard for the next one. New To-Do (Ctrl+N) focuses it.
Item {
    id: quickAdd
    required property Scene scene
    required property sidebarItem item
    implicitHeight: row.implicitHeight + 8
    // The id of each task added here.
    signal added(string taskID)

    QuickAddModel {
        id: adder
        store: quickAdd.scene.store
        item: quickAdd.item
        onAdded: (taskID) => quickAdd.added(taskID)
    }

    RowLayout {
        id: row
        y: 4
        width: parent.width
        spacing: Theme.spacingMedium
        Symbol {
            name: "plus.circle.fill"
            color: Theme.violet
            size: 20
            Accessible.ignored: true
        }
        TextField {
            id: field
            objectName: "quickAddField"
            Accessible.name: placeholderText
            Layout.fillWidth: true
            placeholderText: qsTr("New To-Do")
            ControlVariant.variant: ControlVariant.Frameless
            validator: TextLimitValidator { maximum: Limits.title }
            maximumLength: Limits.units(Limits.title)
            onAccepted: {
                if (adder.submit(text))
                    text = ""
                forceActiveFocus()
            }
        }
    }

    Connections {
        target: quickAdd.scene.state
        function onQuickAddRequestChanged() { field.forceActiveFocus() }
    }
    // A new list starts with an empty field.
    onItemChanged: field.text = ""
}
