import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quilm

// A modal confirmation or alert of the window: a title, a message and buttons. With an action
// text it offers Cancel and the action, in coral, and emits confirmed(); without one it is an
// alert whose one button is "OK".
Dialog {
    id: dialog
    property string message
    property string actionText
    signal confirmed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: 380
    closePolicy: Popup.CloseOnEscape
    // The keyboard starts on the safe button: Return keeps what the dialog asks about.
    onOpened: MenuOpening.focusOpened(cancelButton.visible ? cancelButton : actionButton)

    contentItem: Label {
        objectName: dialog.objectName + "Message"
        text: dialog.message
        wrapMode: Text.WordWrap
        color: Theme.muted
    }

    footer: RowLayout {
        spacing: Theme.spacing
        Item { Layout.fillWidth: true }
        Button {
            id: cancelButton
            objectName: dialog.objectName + "Cancel"
            Accessible.name: text
            Layout.bottomMargin: Theme.spacingXLarge
            visible: dialog.actionText !== ""
            text: qsTr("Cancel")
            onClicked: dialog.close()
        }
        Button {
            id: actionButton
            objectName: dialog.objectName + "Action"
            Accessible.name: text
            Layout.rightMargin: Theme.spacingHuge
            Layout.bottomMargin: Theme.spacingXLarge
            text: dialog.actionText !== "" ? dialog.actionText : qsTr("OK")
            ControlTone.tone: dialog.actionText !== "" ? ControlTone.Destructive : ControlTone.Accent
            onClicked: {
                dialog.close()
                if (dialog.actionText !== "")
                    dialog.confirmed()
            }
        }
    }
}
