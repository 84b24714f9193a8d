import QtQuick
import QtQuick.Templates as T
import Quilm

// A button's content: its symbol (`icon.name` from the symbol set) and its title, as its
// `display` asks, centred or at the leading edge.
Item {
    id: content
    required property T.AbstractButton control
    property color color: Theme.text
    // The symbol's own colour where it differs from the title's (a row's tinted symbol).
    property color symbolColor: color
    property int alignment: Qt.AlignLeft

    readonly property bool showsSymbol: control.icon.name !== ""
                                        && control.display !== T.AbstractButton.TextOnly
    readonly property bool showsText: control.text !== ""
                                      && control.display !== T.AbstractButton.IconOnly

    implicitWidth: (showsSymbol ? control.icon.width : 0) + (showsText ? title.implicitWidth : 0)
                   + row.spacing
    implicitHeight: Math.max(showsSymbol ? control.icon.height : 0,
                             showsText ? title.implicitHeight : 0)

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        anchors.horizontalCenter: content.alignment === Qt.AlignCenter ? parent.horizontalCenter
                                                                        : undefined
        anchors.left: content.alignment === Qt.AlignCenter ? undefined : parent.left
        spacing: content.showsSymbol && content.showsText ? content.control.spacing : 0

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            visible: content.showsSymbol
            name: content.showsSymbol ? content.control.icon.name : ""
            size: content.control.icon.width
            color: content.symbolColor
        }
        Text {
            id: title
            anchors.verticalCenter: parent.verticalCenter
            visible: content.showsText
            // Elides when the button is narrower than its title.
            width: Math.min(implicitWidth, content.width - (content.showsSymbol
                                                              ? content.control.icon.width
                                                                + content.control.spacing
                                                              : 0))
            // Titles are shown as typed (a project named "<b>" included).
            text: content.control.text
            textFormat: Text.PlainText
            font: content.control.font
            color: content.color
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
}
