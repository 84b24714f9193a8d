pragma ComponentBehavior: Bound

import QtQuick
import Quilm

// The text-art flower of a seed (a number, or a text that Flower::seed turns into one), in
// colour, growing from seed to bloom once when it is shown unless motion is reduced.
Column {
    id: view
    property var seed: 0
    property real size: 14
    property bool grows: true
    readonly property alias stage: flower.stage

    spacing: 0
    Accessible.ignored: true

    FlowerViewModel {
        id: flower
        seed: view.seed
        grows: view.grows
        reduceMotion: Theme.reduceMotion
    }

    Component.onCompleted: flower.grow()

    function grow() {
        flower.grow();
    }

    // Every run sits on a grid of character cells, so the columns line up whatever the
    // fractional width of a character; blank runs keep their cells and draw nothing.
    FontMetrics {
        id: metrics
        font.family: "monospace"
        font.pixelSize: view.size
    }

    Repeater {
        model: flower.rows
        Item {
            id: row
            required property var modelData
            width: metrics.advanceWidth("0") * 7
            height: metrics.height

            Repeater {
                model: row.modelData
                Text {
                    required property var modelData
                    x: modelData.column * metrics.advanceWidth("0")
                    visible: modelData.ink !== ""
                    text: modelData.text
                    textFormat: Text.PlainText
                    color: modelData.ink === "" ? "transparent" : Theme.color(modelData.ink)
                    font: metrics.font
                }
            }
        }
    }
}
