import QtQuick

// A symbol of the app's icon set, tinted. Placeholder: draws nothing yet.
Item {
    property string name
    property color color: "black"
    property real size: 16
    implicitWidth: size
    implicitHeight: size
}
