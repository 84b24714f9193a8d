pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quilm

// A line of text whose digits all take the width of the widest one, so a count that changes
// does not shift what follows it. Qt 6.4 cannot switch on the font's tabular figures.
Row {
    id: line
    property string text
    property font font: Theme.font(Theme.footnoteSize, Theme.Medium)
    property color color: Theme.text
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    baselineOffset: metrics.ascent

    FontMetrics {
        id: metrics
        font: line.font
    }
    readonly property real digitWidth: {
        let widest = 0
        for (let d = 0; d <= 9; ++d)
            widest = Math.max(widest, metrics.advanceWidth(String(d)))
        return widest
    }

    Repeater {
        // Runs of digits and of other characters, each drawn as one piece.
        model: line.text.match(/[0-9]|[^0-9]+/g) || []
        Text {
            required property string modelData
            readonly property bool digit: modelData >= "0" && modelData <= "9" && modelData.length === 1
            width: digit ? line.digitWidth : implicitWidth
            horizontalAlignment: Text.AlignHCenter
            text: modelData
            textFormat: Text.PlainText
            font: line.font
            color: line.color
            Accessible.ignored: true
        }
    }
}
