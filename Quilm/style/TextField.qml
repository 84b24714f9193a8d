import QtQuick
import QtQuick.Templates as T
import Quilm

// A one-line field on the surface colour in a rounded hairline frame; the frame turns violet
// while the field has the keyboard. Text selects in violet. `ControlVariant.Frameless` drops the
// frame and the side padding, for a field whose header or card frames it: its text lines up with
// the text around it.
T.TextField {
    id: control
    readonly property bool frameless: control.ControlVariant.variant === ControlVariant.Frameless

    implicitWidth: implicitBackgroundWidth + leftInset + rightInset
                   || Math.max(contentWidth, placeholder.implicitWidth) + leftPadding + rightPadding
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding,
                             placeholder.implicitHeight + topPadding + bottomPadding)

    padding: Theme.spacingCompact
    leftPadding: frameless ? 0 : Theme.spacingMedium
    rightPadding: frameless ? 0 : Theme.spacingMedium
    color: enabled ? Theme.text : Theme.disabledText
    selectionColor: Theme.selection
    selectedTextColor: Theme.selectedText
    placeholderTextColor: Theme.muted
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true

    Text {
        id: placeholder
        x: control.leftPadding
        y: control.topPadding
        width: control.width - (control.leftPadding + control.rightPadding)
        height: control.height - (control.topPadding + control.bottomPadding)
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        horizontalAlignment: control.horizontalAlignment
        visible: !control.length && !control.preeditText
                 && (!control.activeFocus || control.horizontalAlignment !== Qt.AlignHCenter)
        elide: Text.ElideRight
        renderType: control.renderType
        Accessible.ignored: true
    }

    background: Rectangle {
        visible: !control.frameless
        implicitWidth: control.frameless ? 0 : 200
        implicitHeight: control.frameless ? 0 : Theme.controlHeight
        radius: Theme.radiusMedium
        color: Theme.surface
        opacity: control.enabled ? 1 : 0.6
        border.width: 1
        // The field with the keyboard shows it in the tint, as the desktop's focus ring would.
        border.color: control.activeFocus ? Theme.focusRing
                      : control.hovered ? Theme.muted : Theme.line
    }
}
