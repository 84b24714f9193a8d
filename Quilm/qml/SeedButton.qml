import QtQuick
import QtQuick.Controls
import Quilm

// The sign-in form's main button: a violet capsule with its title and a one-line plant that
// mirrors the sign-in (seed, sprout under the pointer, cycling while it works, bloom on success).
// Whoever places it disables it while it may not be pressed, a running phase included.
AbstractButton {
    id: button
    property string title
    property int phase: SeedButtonModel.Rest
    property var flowerSeed: 0
    readonly property alias model: seed

    implicitWidth: Math.max(implicitContentWidth, 28) + 40
    implicitHeight: Math.max(implicitContentHeight, 28) + 20
    opacity: seed.opacity
    scale: button.pressed && seed.pressable && !Theme.reduceMotion ? 0.97 : 1
    Behavior on scale {
        enabled: !Theme.reduceMotion
        SpringAnimation { spring: 5; damping: 0.6; epsilon: 0.002 }
    }
    Accessible.role: Accessible.Button
    Accessible.name: seed.accessibleLabel
    // The form's default action: Return presses it.
    Accessible.defaultButton: true

    SeedButtonModel {
        id: seed
        title: button.title
        phase: button.phase
        flowerSeed: button.flowerSeed
        hovered: hover.hovered
        enabled: button.enabled
        reduceMotion: Theme.reduceMotion
        size: Qt.size(button.width, button.height)
        onGlyphChanged: if (!Theme.reduceMotion) pop.restart()
    }

    // The glyph's short pop when it changes. Kept out of the content item, which has no ids so
    // that the control can make it late.
    property real glyphBounce: 1
    SequentialAnimation {
        id: pop
        NumberAnimation { target: button; property: "glyphBounce"; to: 0.8; duration: 40 }
        SpringAnimation { target: button; property: "glyphBounce"; to: 1; spring: 4; damping: 0.5; epsilon: 0.002 }
    }

    // Hover and clicks count on the capsule only, not in the corners around its round ends.
    containmentMask: seed

    HoverHandler {
        id: hover
    }
    FocusRing {}

    background: Rectangle {
        radius: height / 2
        color: Theme.violet
    }

    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        implicitHeight: children[0].implicitHeight

        Row {
            anchors.centerIn: parent
            spacing: Theme.spacingMedium

            Label {
                objectName: "seed-button-words"
                anchors.verticalCenter: parent.verticalCenter
                visible: text !== ""
                text: seed.words
                font: Theme.font(Theme.calloutSize, Theme.Medium)
                color: Theme.onViolet
            }

            Text {
                objectName: "seed-button-glyph"
                anchors.verticalCenter: parent.verticalCenter
                text: seed.glyph
                textFormat: Text.PlainText
                color: Theme.onViolet
                font.family: "monospace"
                font.pixelSize: 13
                font.bold: true
                transformOrigin: Item.Bottom
                scale: seed.glyphScale * button.glyphBounce
                Behavior on scale {
                    enabled: !Theme.reduceMotion
                    SpringAnimation { spring: 4; damping: 0.5; epsilon: 0.002 }
                }
                Accessible.ignored: true
            }
        }
    }
}
