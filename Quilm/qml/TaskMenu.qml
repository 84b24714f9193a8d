pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quilm

// The task menu: built from the entries the C++ side gives for one task (actions, submenus and
// dividers); choosing an entry reports its action and argument.
Menu {
    id: taskMenu
    property var entries: []
    signal chosen(int action, string argument)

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
        for (let i = 0; i < list.length; ++i) {
            const entry = list[i]
            if (entry.kind === TaskMenuEntry.Separator) {
                const separator = separatorComponent.createObject(target.contentItem)
                made.push(separator)
                target.addItem(separator)
            } else if (entry.kind === TaskMenuEntry.Submenu) {
                const sub = submenuComponent.createObject(taskMenu, { title: entry.title })
                made.push(sub)
                fill(sub, entry.entries)
                target.addMenu(sub)
            } else {
                const item = itemComponent.createObject(target.contentItem, { entry: entry })
                made.push(item)
                target.addItem(item)
            }
        }
    }

    Component {
        id: itemComponent
        MenuItem {
            property var entry
            objectName: "taskMenu-" + entry.title
            text: entry.title
            icon.name: entry.symbol
            ControlTone.tone: entry.destructive ? ControlTone.Destructive : ControlTone.Plain
            onTriggered: taskMenu.chosen(entry.action, entry.argument)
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
