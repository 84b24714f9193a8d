import QtQuick
import QtQuick.Templates as T
import Quilm

// One entry of a Menu: an optional symbol (`icon.name`), the title and, on the right, the
// action's shortcut or a submenu's chevron. The symbol and title take `icon.color`, by default
// from `ControlTone.tone` (coral for a destructive entry, violet for the accent). When any entry of the menu has a symbol, the others keep its room so the
// titles line up. Checkable entries show a check mark while checked.
T.MenuItem {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)

    padding: Theme.spacingSmall + 1
    leftPadding: Theme.spacingMedium
    rightPadding: Theme.spacingMedium
    spacing: Theme.spacing
    font: Theme.font(Theme.bodySize, Theme.Regular)
    icon.width: 14
    icon.height: 14
    icon.color: control.ControlTone.tone === ControlTone.Destructive ? Theme.coral
                : control.ControlTone.tone === ControlTone.Accent ? Theme.violet : Theme.text
    Accessible.name: text

    // Whether another entry of the menu has a symbol, so this one keeps the room for one.
    readonly property bool symbolColumn: {
        const menu = control.menu
        if (!menu || menu.count === 0)
            return false
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item && item.icon && item.icon.name !== "")
                return true
        }
        return false
    }

    // The action's shortcut as the desktop writes it; never fires (the action does).
    Shortcut {
        id: keys
        enabled: false
        sequence: control.action ? control.action.shortcut : ""
    }

    indicator: Symbol {
        x: control.width - width - control.rightPadding
        anchors.verticalCenter: parent.verticalCenter
        visible: control.checkable && control.checked
        name: control.checkable ? "checkmark" : ""
        size: 12
        color: Theme.violet
    }

    arrow: Symbol {
        x: control.width - width - control.rightPadding
        anchors.verticalCenter: parent.verticalCenter
        visible: control.subMenu !== null
        name: control.subMenu ? "chevron.right" : ""
        size: 10
        color: Theme.muted
    }

    // No ids inside (the control makes its content item late): the title row is children[0],
    // the shortcut children[1].
    contentItem: Item {
        implicitWidth: children[0].implicitWidth
                       + (keys.nativeText !== "" ? children[1].implicitWidth + 32 : 0)
                       + (control.subMenu || control.checkable ? 16 : 0)
        implicitHeight: Math.max(children[0].implicitHeight, children[1].implicitHeight)
        opacity: control.enabled ? 1 : 0.4

        Row {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: control.spacing
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.icon.name !== "" || control.symbolColumn
                name: control.icon.name
                size: control.icon.width
                color: control.icon.color
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font: control.font
                color: control.icon.color
                Accessible.ignored: true
            }
        }
        Text {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: keys.nativeText
            font: control.font
            color: Theme.muted
            Accessible.ignored: true
        }
    }

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 28
        radius: Theme.radiusSmall
        color: control.down && control.enabled ? Theme.pressed
               : control.highlighted && control.enabled ? Theme.line : "transparent"
    }
}
