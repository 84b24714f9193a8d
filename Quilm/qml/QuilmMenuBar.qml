pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quilm

// The window's menu bar: the File group, "Go" and "To-Do". Each window has its own, acting on
// its own commands object; with the sign-in form shown every command does nothing.
MenuBar {
    id: bar
    objectName: "menuBar"
    required property QuilmCommands commands

    Menu {
        objectName: "fileMenu"
        title: qsTr("File")
        MenuItem {
            objectName: "newToDoMenuItem"
            action: Action {
                text: qsTr("New To-Do")
                shortcut: "Ctrl+N"
                onTriggered: bar.commands.newToDo()
            }
        }
        MenuItem {
            objectName: "newProjectMenuItem"
            action: Action {
                text: qsTr("New Project")
                shortcut: "Ctrl+Alt+N"
                onTriggered: bar.commands.newProject()
            }
        }
        MenuItem {
            objectName: "newAreaMenuItem"
            action: Action {
                text: qsTr("New Area")
                shortcut: "Shift+Ctrl+Alt+N"
                onTriggered: bar.commands.newArea()
            }
        }
        MenuSeparator {}
        MenuItem {
            objectName: "findMenuItem"
            action: Action {
                text: qsTr("Find…")
                shortcut: "Ctrl+F"
                onTriggered: bar.commands.find()
            }
        }
        MenuItem {
            objectName: "syncNowMenuItem"
            action: Action {
                text: qsTr("Sync Now")
                shortcut: "Ctrl+R"
                onTriggered: bar.commands.syncNow()
            }
        }
        MenuSeparator {}
        MenuItem {
            objectName: "quitMenuItem"
            action: Action {
                text: qsTr("Quit")
                shortcut: "Ctrl+Q"
                onTriggered: Qt.quit()
            }
        }
    }

    Menu {
        objectName: "goMenu"
        title: qsTr("Go")
        MenuItem {
            objectName: "goInboxMenuItem"
            action: Action {
                text: qsTr("Inbox")
                shortcut: "Ctrl+1"
                onTriggered: bar.commands.goInbox()
            }
        }
        MenuItem {
            objectName: "goTodayMenuItem"
            action: Action {
                text: qsTr("Today")
                shortcut: "Ctrl+2"
                onTriggered: bar.commands.goToday()
            }
        }
        MenuItem {
            objectName: "goUpcomingMenuItem"
            action: Action {
                text: qsTr("Upcoming")
                shortcut: "Ctrl+3"
                onTriggered: bar.commands.goUpcoming()
            }
        }
        MenuItem {
            objectName: "goAnytimeMenuItem"
            action: Action {
                text: qsTr("Anytime")
                shortcut: "Ctrl+4"
                onTriggered: bar.commands.goAnytime()
            }
        }
        MenuItem {
            objectName: "goSomedayMenuItem"
            action: Action {
                text: qsTr("Someday")
                shortcut: "Ctrl+5"
                onTriggered: bar.commands.goSomeday()
            }
        }
        MenuItem {
            objectName: "goLogbookMenuItem"
            action: Action {
                text: qsTr("Logbook")
                shortcut: "Ctrl+6"
                onTriggered: bar.commands.goLogbook()
            }
        }
        MenuItem {
            objectName: "goTrashMenuItem"
            action: Action {
                text: qsTr("Trash")
                shortcut: "Ctrl+7"
                onTriggered: bar.commands.goTrash()
            }
        }
    }

    Menu {
        objectName: "toDoMenu"
        title: qsTr("To-Do")
        MenuItem {
            objectName: "completeMenuItem"
            action: Action {
                text: qsTr("Complete")
                shortcut: "Ctrl+K"
                enabled: bar.commands.hasSelectedTask
                onTriggered: bar.commands.complete()
            }
        }
        MenuItem {
            objectName: "cancelMenuItem"
            action: Action {
                text: qsTr("Cancel")
                shortcut: "Ctrl+Alt+K"
                enabled: bar.commands.hasSelectedTask
                onTriggered: bar.commands.cancel()
            }
        }
        MenuSeparator {}
        MenuItem {
            objectName: "todayMenuItem"
            action: Action {
                text: qsTr("Today")
                shortcut: "Ctrl+T"
                enabled: bar.commands.hasSelectedTask
                onTriggered: bar.commands.scheduleToday()
            }
        }
        MenuItem {
            objectName: "tomorrowMenuItem"
            action: Action {
                text: qsTr("Tomorrow")
                shortcut: "Shift+Ctrl+T"
                enabled: bar.commands.hasSelectedTask
                onTriggered: bar.commands.scheduleTomorrow()
            }
        }
        MenuItem {
            objectName: "anytimeMenuItem"
            action: Action {
                text: qsTr("Anytime")
                shortcut: "Ctrl+E"
                enabled: bar.commands.hasSelectedTask
                onTriggered: bar.commands.scheduleAnytime()
            }
        }
        MenuItem {
            objectName: "somedayMenuItem"
            action: Action {
                text: qsTr("Someday")
                shortcut: "Ctrl+O"
                enabled: bar.commands.hasSelectedTask
                onTriggered: bar.commands.scheduleSomeday()
            }
        }
        MenuSeparator {}
        MenuItem {
            objectName: "moveToTrashMenuItem"
            action: Action {
                text: qsTr("Move to Trash")
                shortcut: "Ctrl+Backspace"
                enabled: bar.commands.hasSelectedTask
                onTriggered: bar.commands.moveToTrash()
            }
        }
    }
}
