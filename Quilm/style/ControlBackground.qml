import QtQuick
import QtQuick.Templates as T
import Quilm

// The background every button of the style shares: an optional hairline frame, the violet fill
// of a highlighted button, the hover and pressed patches, and the keyboard focus ring.
Rectangle {
    id: background
    required property T.Button control
    // A hairline frame while at rest; without it the button shows only under the pointer.
    property bool framed: true
    // A link draws only its title (and the ring); it takes no room of its own.
    property bool link: false

    implicitHeight: link ? 0 : Theme.controlHeight
    radius: link ? Theme.radiusSmall : Theme.radius
    color: link ? "transparent"
           : control.highlighted ? Theme.violet
           : control.down || control.checked ? Theme.pressed
           : control.hovered && control.enabled ? Theme.hover : "transparent"
    opacity: control.highlighted && !control.enabled ? 0.5 : 1
    border.width: framed && !link && !control.highlighted ? 1 : 0
    border.color: Theme.line

    // Darkens a pressed default button without a colour of its own.
    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        visible: background.control.highlighted && background.control.down
        color: Qt.rgba(0, 0, 0, 0.15)
    }

    HoverHandler {
        enabled: background.link
        cursorShape: Qt.PointingHandCursor
    }

    FocusRing {
        control: background.control
        radius: background.radius + Theme.focusRingGap
    }
}
