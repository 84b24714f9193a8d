import QtQuick
import QtQuick.Window

// A symbol of the app's icon set ("tray.fill", "calendar", ...), drawn in one colour at a size in
// device-independent pixels. An unknown name draws nothing.
Item {
    id: symbol
    property string name
    property color color: "black"
    property real size: 16
    implicitWidth: size
    implicitHeight: size

    Image {
        anchors.centerIn: parent
        width: symbol.size
        height: symbol.size
        visible: symbol.name !== ""
        // The colour travels in the address as hex digits ("#" would start a fragment).
        source: symbol.name === "" ? "" : "image://symbol/" + symbol.name + "/"
                                          + String(symbol.color).substring(1)
        sourceSize.width: Math.ceil(symbol.size * Screen.devicePixelRatio)
        sourceSize.height: Math.ceil(symbol.size * Screen.devicePixelRatio)
        smooth: true
        Accessible.ignored: true
    }
}
