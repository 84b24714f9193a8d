import QtQuick

// A row of `count` flowers of seeds firstSeed, firstSeed + 1, ... Placeholder.
Row {
    property int count: 0
    property int firstSeed: 0
    property real size: 14
    property bool grows: true
}
