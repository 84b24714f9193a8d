pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quilm

// The window's menu bar: the File group, "Go" and "To-Do". Each window has its own, acting on
// its own commands object; with the sign-in form shown every command does nothing.
//
// The commands are actions of the bar itself, so their shortcuts work from the start; a menu's
// entries are made the first time it opens, as no menu is open when the window first shows.
MenuBar {
    id: bar
    objectName: "menuBar"
    required property QuilmCommands commands

    // A menu whose entries are made as it first opens: each entry an action with the entry's
    // objectName, or null for a divider.
    component CommandMenu: Menu {
        id: menu
        required property var entries

        onAboutToShow: {
            if (menu.count > 0)
                return
            // Made inside the menu's list, where adding them puts them anyway.
            for (const entry of menu.entries) {
                menu.addItem(entry ? entryItem.createObject(menu.contentItem, {
                                                              objectName: entry[0],
                                                              action: entry[1]
                                                          })
                                   : divider.createObject(menu.contentItem))
            }
        }
    }

    Component {
        id: entryItem
        MenuItem {}
    }
    Component {
        id: divider
        MenuSeparator {}
    }

    Action {
        id: newToDo
        text: qsTr("New To-Do")
        shortcut: "Ctrl+N"
        onTriggered: bar.commands.newToDo()
    }
    Action {
        id: newProject
        text: qsTr("New Project")
        shortcut: "Ctrl+Alt+N"
        onTriggered: bar.commands.newProject()
    }
    Action {
        id: newArea
        text: qsTr("New Area")
        shortcut: "Shift+Ctrl+Alt+N"
        onTriggered: bar.commands.newArea()
    }
    Action {
        id: find
        text: qsTr("Find…")
        shortcut: "Ctrl+F"
        onTriggered: bar.commands.find()
    }
    Action {
        id: syncNow
        text: qsTr("Sync Now")
        shortcut: "Ctrl+R"
        onTriggered: bar.commands.syncNow()
    }
    Action {
        id: quit
        text: qsTr("Quit")
        shortcut: "Ctrl+Q"
        onTriggered: Qt.quit()
    }

    Action {
        id: goInbox
        text: qsTr("Inbox")
        shortcut: "Ctrl+1"
        onTriggered: bar.commands.goInbox()
    }
    Action {
        id: goToday
        text: qsTr("Today")
        shortcut: "Ctrl+2"
        onTriggered: bar.commands.goToday()
    }
    Action {
        id: goUpcoming
        text: qsTr("Upcoming")
        shortcut: "Ctrl+3"
        onTriggered: bar.commands.goUpcoming()
    }
    Action {
        id: goAnytime
        text: qsTr("Anytime")
        shortcut: "Ctrl+4"
        onTriggered: bar.commands.goAnytime()
    }
    Action {
        id: goSomeday
        text: qsTr("Someday")
        shortcut: "Ctrl+5"
        onTriggered: bar.commands.goSomeday()
    }
    Action {
        id: goLogbook
        text: qsTr("Logbook")
        shortcut: "Ctrl+6"
        onTriggered: bar.commands.goLogbook()
    }
    Action {
        id: goTrash
        text: qsTr("Trash")
        shortcut: "Ctrl+7"
        onTriggered: bar.commands.goTrash()
    }

    Action {
        id: complete
        text: qsTr("Complete")
        shortcut: "Ctrl+K"
        enabled: bar.commands.hasSelectedTask
        onTriggered: bar.commands.complete()
    }
    Action {
        id: cancel
        text: qsTr("Cancel")
        shortcut: "Ctrl+Alt+K"
        enabled: bar.commands.hasSelectedTask
        onTriggered: bar.commands.cancel()
    }
    Action {
        id: scheduleToday
        text: qsTr("Today")
        shortcut: "Ctrl+T"
        enabled: bar.commands.hasSelectedTask
        onTriggered: bar.commands.scheduleToday()
    }
    Action {
        id: scheduleTomorrow
        text: qsTr("Tomorrow")
        shortcut: "Shift+Ctrl+T"
        enabled: bar.commands.hasSelectedTask
        onTriggered: bar.commands.scheduleTomorrow()
    }
    Action {
        id: scheduleAnytime
        text: qsTr("Anytime")
        shortcut: "Ctrl+E"
        enabled: bar.commands.hasSelectedTask
        onTriggered: bar.commands.scheduleAnytime()
    }
    Action {
        id: scheduleSomeday
        text: qsTr("Someday")
        shortcut: "Ctrl+O"
        enabled: bar.commands.hasSelectedTask
        onTriggered: bar.commands.scheduleSomeday()
    }
    Action {
        id: moveToTrash
        text: qsTr("Move to Trash")
        shortcut: "Ctrl+Backspace"
        enabled: bar.commands.hasSelectedTask
        onTriggered: bar.commands.moveToTrash()
    }

    CommandMenu {
        objectName: "fileMenu"
        title: qsTr("File")
        entries: [["newToDoMenuItem", newToDo], ["newProjectMenuItem", newProject],
            ["newAreaMenuItem", newArea], null, ["findMenuItem", find],
            ["syncNowMenuItem", syncNow], null, ["quitMenuItem", quit]]
    }

    CommandMenu {
        objectName: "goMenu"
        title: qsTr("Go")
        entries: [["goInboxMenuItem", goInbox], ["goTodayMenuItem", goToday],
            ["goUpcomingMenuItem", goUpcoming], ["goAnytimeMenuItem", goAnytime],
            ["goSomedayMenuItem", goSomeday], ["goLogbookMenuItem", goLogbook],
            ["goTrashMenuItem", goTrash]]
    }

    CommandMenu {
        objectName: "toDoMenu"
        title: qsTr("To-Do")
        entries: [["completeMenuItem", complete], ["cancelMenuItem", cancel], null,
            ["todayMenuItem", scheduleToday], ["tomorrowMenuItem", scheduleTomorrow],
            ["anytimeMenuItem", scheduleAnytime], ["somedayMenuItem", scheduleSomeday], null,
            ["moveToTrashMenuItem", moveToTrash]]
    }
}
