import QtQuick
import QtQuick.Templates as T
import Quilm

// A row of a list: its symbol and title, a soft patch under the pointer, the selection tint while
// highlighted, and the focus ring while it has the keyboard.
T.ItemDelegate {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)

    padding: Theme.spacing
    verticalPadding: Theme.spacingCompact
    spacing: Theme.spacing
    font: Theme.font(Theme.bodySize, Theme.Regular)
    icon.width: 15
    icon.height: 15
    icon.color: Theme.violet

    contentItem: SymbolLabel {
        control: control
        color: control.enabled ? Theme.text : Theme.disabledText
        symbolColor: control.enabled ? control.icon.color : Theme.disabledText
    }

    background: Rectangle {
        implicitHeight: Theme.controlHeight
        radius: Theme.radius
        color: control.highlighted ? Theme.rowSelected
               : control.down ? Theme.pressed
               : control.hovered ? Theme.rowHover : "transparent"
        FocusRing {
            control: control
            radius: Theme.radius + Theme.focusRingGap
        }
    }
}
