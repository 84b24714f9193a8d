import QtQuick
import QtQuick.Templates as T
import Quilm

// A menu's title in the menu bar: a patch under the pointer and while its menu is open, the focus
// ring while the keyboard is on it.
T.MenuBarItem {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    spacing: Theme.spacingCompact
    padding: Theme.spacingCompact
    leftPadding: Theme.spacingLarge
    rightPadding: Theme.spacingXLarge

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.enabled ? Theme.text : Theme.disabledText
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    background: Rectangle {
        implicitWidth: 40
        implicitHeight: 40
        color: control.down || control.highlighted ? Theme.line
               : control.hovered ? Theme.hover : "transparent"
        FocusRing {
            anchors.margins: Theme.focusRingGap
            control: control
            radius: Theme.radius
        }
    }
}
