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
    spacing: Theme.spacingMedium
    topPadding: Theme.spacingCompact
    bottomPadding: Theme.spacingCompact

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
        font: Theme.font(Theme.largeTitleSize, Theme.Bold)
        color: Theme.text
    }
}
