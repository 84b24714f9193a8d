pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quilm

// The Trash's title and "Empty Trash", which asks before it deletes for good.
Item {
    id: trash
    required property ListHeaderModel model
    objectName: "trashHeader"
    implicitHeight: title.implicitHeight

    HeaderTitle {
        id: title
        title: trash.model.title
        symbol: trash.model.symbol
        tint: Theme.color(trash.model.tint)
    }

    Button {
        id: emptyButton
        objectName: "emptyTrashButton"
        Accessible.name: "Empty Trash"
        anchors.right: parent.right
        anchors.verticalCenter: title.verticalCenter
        text: "Empty Trash"
        enabled: !trash.model.trashIsEmpty
        ControlTone.tone: ControlTone.Destructive
        onClicked: confirm.get().open()
    }

    LazyPopup {
        id: confirm
        host: trash
        ConfirmDialog {
            objectName: "emptyTrashDialog"
            title: "Permanently delete everything in the Trash?"
            message: "This cannot be undone."
            actionText: "Empty Trash"
            onConfirmed: trash.model.emptyTrash()
        }
    }
}
