import QtQuick
import QtQuick.Controls
import Quilm

// The big name field of a project or area header. A name too long for the field shows its
// start, not the end a text field scrolls to when its text is set, also after editing.
TextField {
    id: field
    font: Theme.font(Theme.largeTitleSize, Theme.Bold)
    ControlVariant.variant: ControlVariant.Frameless
    onTextChanged: if (!activeFocus) showStart()
    onActiveFocusChanged: if (!activeFocus) showStart()
    Component.onCompleted: showStart()
    function showStart() {
        cursorPosition = 0
        ensureVisible(0)
    }
}
