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

    Repeater {
        model: flower.rows
        Row {
            required property var modelData
            Repeater {
                model: parent.modelData
                Text {
                    required property var modelData
                    text: modelData.text
                    textFormat: Text.PlainText
                    // A blank cell keeps its width but shows nothing, in either appearance.
                    color: modelData.ink === "" ? "transparent" : Theme.color(modelData.ink)
                    font.family: "monospace"
                    font.pixelSize: view.size
                }
            }
        }
    }
}
