import QtQuick
import QtQuick.Controls
import Quilm

// The text field of the sign-in form and the reset sheet: no frame of its own, the surface
// colour in a rounded rectangle with a thin line inside it.
TextField {
    id: field
    font: Theme.font(14, Theme.Regular)
    color: Theme.text
    placeholderTextColor: Theme.muted
    leftPadding: 12
    rightPadding: 12
    topPadding: 10
    bottomPadding: 10
    selectByMouse: true
    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
    Accessible.name: placeholderText

    background: Rectangle {
        radius: 10
        color: Theme.surface
        // The focused field shows it in the tint, as the desktop's focus ring would.
        border.color: field.activeFocus ? Theme.violet : Theme.line
        border.width: 1
    }
}
