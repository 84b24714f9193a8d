pragma ComponentBehavior: Bound

import QtQuick

// A row of `count` flowers of seeds firstSeed, firstSeed + 1, ..., vertically centred, 0.6 x size
// apart.
Row {
    id: row
    property int count: 0
    property int firstSeed: 0
    property real size: 14
    property bool grows: true

    spacing: 0.6 * size

    Repeater {
        model: Math.max(0, row.count)
        FlowerView {
            required property int index
            anchors.verticalCenter: parent.verticalCenter
            seed: row.firstSeed + index
            size: row.size
            grows: row.grows
        }
    }
}
