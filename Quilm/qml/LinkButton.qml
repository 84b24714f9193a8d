import QtQuick
import QtQuick.Controls
import Quilm

// A borderless text button in the tint, like a link.
AbstractButton {
    id: link
    font: Theme.font(Theme.bodySize, Theme.Medium)
    padding: 0
    Accessible.name: text

    contentItem: Text {
        text: link.text
        font: link.font
        color: Theme.violet
        opacity: link.pressed ? 0.6 : 1
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    FocusRing { radius: Theme.radiusSmall }
}
