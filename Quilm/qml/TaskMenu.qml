import QtQuick
import QtQuick.Controls
import Quilm

// The task menu: built from the entries the C++ side gives for one task (actions, submenus and
// dividers); choosing an entry reports its action and argument.
PopupMenu {
    id: taskMenu
    property var entries: []
    signal chosen(string action, string argument)

    // What fill() made, destroyed before the next fill; a submenu's own item belongs to it.
    property var made: []

    onEntriesChanged: {
        while (taskMenu.count > 0)
            taskMenu.takeItem(0)
        for (let i = 0; i < made.length; ++i)
            made[i].destroy()
        made = []
        fill(taskMenu, entries)
    }

    function fill(target, list) {
        // Entries without a symbol keep its room when others at their level have one.
        const aligns = list.some(entry => entry.symbol !== "")
        for (let i = 0; i < list.length; ++i) {
            const entry = list[i]
            if (entry.kind === "separator") {
                const separator = separatorComponent.createObject(target.contentItem)
                made.push(separator)
                target.addItem(separator)
            } else if (entry.kind === "submenu") {
                const sub = submenuComponent.createObject(taskMenu, { title: entry.title })
                made.push(sub)
                fill(sub, entry.entries)
                target.addMenu(sub)
                target.itemAt(target.count - 1).reservesSymbol = aligns
            } else {
                const item = itemComponent.createObject(target.contentItem,
                                                        { entry: entry, reservesSymbol: aligns })
                made.push(item)
                target.addItem(item)
            }
        }
    }

    Component {
        id: itemComponent
        PopupMenuItem {
            property var entry
            objectName: "taskMenu-" + entry.title
            text: entry.title
            symbol: entry.symbol
            destructive: entry.destructive
            onTriggered: taskMenu.chosen(entry.action, entry.argument)
        }
    }
    Component {
        id: submenuComponent
        PopupMenu {
            objectName: "taskMenu-" + title
        }
    }
    Component {
        id: separatorComponent
        PopupMenuSeparator {}
    }
}
