import QtQuick
import QtQuick.Templates as T
import Quilm

// A hairline between groups of menu entries.
T.MenuSeparator {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    verticalPadding: Theme.spacingSmall
    horizontalPadding: 0

    contentItem: Rectangle {
        implicitWidth: 188
        implicitHeight: 1
        color: Theme.line
    }
}
