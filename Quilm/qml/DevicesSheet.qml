import QtQuick
import QtQuick.Controls
import Quilm

// The devices and tokens of the account, as a modal sheet of the window. Placeholder.
Dialog {
    required property Session session
    objectName: "devicesSheet"
    modal: true
}
