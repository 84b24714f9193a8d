import QtQuick
import QtQuick.Controls
import Quilm

// A modal sheet of the window (devices, password reset): a dialog on the paper colour, so that
// its grouped rows stand out on the surface colour, with a SheetHeader as its title bar; Escape
// closes it. The content sets its own margins.
Dialog {
    modal: true
    anchors.centerIn: Overlay.overlay
    padding: 0
    closePolicy: Popup.CloseOnEscape

    background: Rectangle {
        color: Theme.paper
        radius: Theme.radiusCard
        border.color: Theme.line
    }
}
