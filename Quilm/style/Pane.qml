import QtQuick
import QtQuick.Templates as T
import Quilm

// A plain background for a group of controls: the paper colour.
T.Pane {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)

    padding: Theme.spacingLarge
    font: Theme.defaultFont

    background: Rectangle {
        color: Theme.paper
    }
}
