import QtQuick
import QtQuick.Controls
import Quilm

// The text field of the sign-in form and the reset sheet: a roomier field of the style, with
// no predictive text or capitals, named by its placeholder.
TextField {
    leftPadding: Theme.spacingLarge
    rightPadding: Theme.spacingLarge
    topPadding: Theme.spacingMedium
    bottomPadding: Theme.spacingMedium
    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
    Accessible.name: placeholderText
}
