import QtQuick
import QtQuick.Controls
import Quilm

// A growing flower over a muted message, for an empty list. Placeholder.
Column {
    property int seed: 0
    property string message
    Label { text: parent.message; color: Theme.muted }
}
