import QtQuick
import QtQuick.Controls
import Quilm

// The task menu: built from the entries the C++ side gives for one task (actions, submenus and
// dividers); choosing an entry reports its action and argument.
Menu {
    id: menu
    property var entries: []
    signal chosen(string action, string argument)

    onEntriesChanged: fill(menu, entries)

    function fill(target, list) {
        while (target.count > 0) {
            const old = target.itemAt(0)
            target.removeItem(old)
            old.destroy()
        }
        for (let i = 0; i < list.length; ++i) {
            const entry = list[i]
            if (entry.kind === "separator") {
                target.addItem(separatorComponent.createObject(target))
            } else if (entry.kind === "submenu") {
                const sub = submenuComponent.createObject(target, { title: entry.title })
                fill(sub, entry.entries)
                target.addMenu(sub)
            } else {
                target.addItem(itemComponent.createObject(target, { entry: entry }))
            }
        }
    }

    Component {
        id: itemComponent
        MenuItem {
            property var entry
            objectName: "taskMenu-" + entry.title
            text: entry.title
            palette.windowText: entry.destructive ? "#e5484d" : Theme.text
            onTriggered: menu.chosen(entry.action, entry.argument)
        }
    }
    Component {
        id: submenuComponent
        Menu {
            objectName: "taskMenu-" + title
        }
    }
    Component {
        id: separatorComponent
        MenuSeparator {}
    }
}
