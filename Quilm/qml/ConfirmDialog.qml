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
    padding: 20
    topPadding: 20
    closePolicy: Popup.CloseOnEscape

    background: Rectangle {
        color: Theme.surface
        border.color: Theme.line
        radius: 10
    }
    Overlay.modal: Rectangle { color: Theme.scrim }

    header: Label {
        width: dialog.width
        text: dialog.title
        visible: text !== ""
        wrapMode: Text.WordWrap
        font: Theme.font(15, Theme.Bold)
        color: Theme.text
        leftPadding: 20
        rightPadding: 20
        topPadding: 20
    }

    contentItem: Label {
        objectName: dialog.objectName + "Message"
        text: dialog.message
        wrapMode: Text.WordWrap
        font: Theme.font(13, Theme.Regular)
        color: Theme.muted
    }

    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        DialogButton {
            objectName: dialog.objectName + "Cancel"
            visible: dialog.actionText !== ""
            text: "Cancel"
            onClicked: dialog.close()
        }
        DialogButton {
            objectName: dialog.objectName + "Action"
            text: dialog.actionText !== "" ? dialog.actionText : "OK"
            textColor: dialog.actionText !== "" ? Theme.coral : Theme.violet
            emphasized: true
            Layout.rightMargin: 20
            Layout.bottomMargin: 16
            onClicked: {
                dialog.close()
                if (dialog.actionText !== "")
                    dialog.confirmed()
            }
        }
    }

    component DialogButton: Button {
        id: button
        property color textColor: Theme.text
        property bool emphasized: false
        Accessible.name: text
        Layout.bottomMargin: 16
        font: Theme.font(13, emphasized ? Theme.Medium : Theme.Regular)
        contentItem: Label {
            text: button.text
            font: button.font
            color: button.textColor
            horizontalAlignment: Text.AlignHCenter
        }
        background: Rectangle {
            implicitWidth: 84
            implicitHeight: 30
            radius: 6
            color: button.down ? Theme.line : "transparent"
            border.color: Theme.line
        }
    }
}
