import QtQuick

// The text-art flower of a seed (a number, or a text that Flower::seed turns into one).
// Placeholder: draws nothing yet.
Item {
    property var seed: 0
    property real size: 14
    property bool grows: true
}
