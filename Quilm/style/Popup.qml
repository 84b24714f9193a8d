import QtQuick
import QtQuick.Templates as T
import Quilm

// A popup (the day picker, sheets): the surface colour in a rounded hairline frame.
T.Popup {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)

    padding: Theme.spacingLarge
    font: Theme.defaultFont

    background: Rectangle {
        color: Theme.surface
        border.color: Theme.line
        radius: Theme.radiusCard
    }

    T.Overlay.modal: Rectangle {
        color: Theme.scrim
    }
    T.Overlay.modeless: Rectangle {
        color: "transparent"
    }
}
