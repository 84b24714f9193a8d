import QtQuick
import QtQuick.Controls
import Quilm

// The large title row of a list header: a tinted symbol and the title, 24 bold.
Row {
    id: row
    property string title
    property string symbol
    property color tint: Theme.text

    objectName: "headerTitle"
    Accessible.name: title
    spacing: 10
    topPadding: 6
    bottomPadding: 6

    Symbol {
        anchors.verticalCenter: parent.verticalCenter
        name: row.symbol
        color: row.tint
        size: 22
    }
    Label {
        anchors.verticalCenter: parent.verticalCenter
        text: row.title
        textFormat: Text.PlainText
        font: Theme.font(24, Theme.Bold)
        color: Theme.text
    }
}
