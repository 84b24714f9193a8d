import QtQuick
import QtQuick.Controls
import Quilm

// One entry of a PopupMenu: a title with an optional symbol; destructive entries in coral.
MenuItem {
    id: entry
    property string symbol
    property bool destructive: false
    // Keeps the symbol's room when there is no symbol, so the titles of a menu whose other
    // entries have symbols line up.
    property bool reservesSymbol: false

    // Entries are never checkable: no check box to make.
    indicator: null
    // A submenu's entry is named after its menu.
    objectName: subMenu ? subMenu.objectName + "Item" : ""
    Accessible.name: text
    leftPadding: 10
    rightPadding: 10
    topPadding: 5
    bottomPadding: 5
    font: Theme.font(13, Theme.Regular)
    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 28
        radius: 4
        color: entry.highlighted && entry.enabled ? Theme.line : "transparent"
    }
    arrow: Symbol {
        x: entry.width - width - entry.rightPadding
        anchors.verticalCenter: parent.verticalCenter
        visible: entry.subMenu !== null
        name: "chevron.right"
        size: 10
        color: Theme.muted
    }
    contentItem: Row {
        spacing: 8
        opacity: entry.enabled ? 1 : 0.4
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            visible: entry.symbol !== "" || entry.reservesSymbol
            name: entry.symbol
            size: 14
            color: label.color
        }
        Label {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: entry.text
            font: entry.font
            color: entry.destructive ? Theme.coral : Theme.text
        }
    }
}
