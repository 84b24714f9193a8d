import QtQuick
import QtQuick.Controls
import Quilm

// The window's menu bar: the File group, "Go" and "To-Do". Each window has its own, acting on
// its own commands object; with the sign-in form shown every command does nothing.
MenuBar {
    id: bar
    objectName: "menuBar"
    required property QuilmCommands commands

    // One command: its title, its shortcut shown at the right, and what it runs.
    component CommandItem: MenuItem {
        id: commandItem
        property alias title: command.text
        property alias shortcut: command.shortcut
        property alias available: command.enabled
        signal run()

        Accessible.name: command.text
        action: Action {
            id: command
            onTriggered: commandItem.run()
        }
        leftPadding: 12
        rightPadding: 12
        // Commands are never checkable and have no submenus: the style's check box and arrow
        // would only cost time at start.
        indicator: null
        arrow: null
        background: Rectangle {
            color: commandItem.highlighted && commandItem.enabled ? Theme.line : "transparent"
            radius: 4
        }
        contentItem: Item {
            implicitWidth: titleLabel.implicitWidth + keyLabel.implicitWidth + 32
            implicitHeight: Math.max(titleLabel.implicitHeight, keyLabel.implicitHeight)
            opacity: commandItem.enabled ? 1 : 0.4
            Label {
                id: titleLabel
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: command.text
                font: commandItem.font
                color: Theme.text
            }
            Label {
                id: keyLabel
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: bar.commands.shortcutText(String(command.shortcut))
                font: commandItem.font
                color: Theme.muted
            }
        }
    }

    // Menus are popups of their own and do not inherit the bar's palette: each draws itself.
    component QuilmMenu: Menu {
        background: Rectangle {
            implicitWidth: 280
            color: Theme.surface
            border.color: Theme.line
            radius: 6
        }
    }

    component Divider: MenuSeparator {
        contentItem: Rectangle {
            implicitHeight: 1
            color: Theme.line
        }
    }

    background: Rectangle {
        implicitHeight: 40
        color: Theme.surface
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.line
        }
    }
    palette.button: Theme.surface
    palette.buttonText: Theme.text
    palette.midlight: Theme.line
    palette.mid: Theme.line

    QuilmMenu {
        objectName: "fileMenu"
        title: qsTr("File")
        CommandItem {
            objectName: "newToDoMenuItem"
            title: qsTr("New To-Do")
            shortcut: "Ctrl+N"
            onRun: bar.commands.newToDo()
        }
        CommandItem {
            objectName: "newProjectMenuItem"
            title: qsTr("New Project")
            shortcut: "Ctrl+Alt+N"
            onRun: bar.commands.newProject()
        }
        CommandItem {
            objectName: "newAreaMenuItem"
            title: qsTr("New Area")
            shortcut: "Shift+Ctrl+Alt+N"
            onRun: bar.commands.newArea()
        }
        Divider {}
        CommandItem {
            objectName: "findMenuItem"
            title: qsTr("Find…")
            shortcut: "Ctrl+F"
            onRun: bar.commands.find()
        }
        CommandItem {
            objectName: "syncNowMenuItem"
            title: qsTr("Sync Now")
            shortcut: "Ctrl+R"
            onRun: bar.commands.syncNow()
        }
        Divider {}
        CommandItem {
            objectName: "quitMenuItem"
            title: qsTr("Quit")
            shortcut: "Ctrl+Q"
            onRun: Qt.quit()
        }
    }

    QuilmMenu {
        objectName: "goMenu"
        title: qsTr("Go")
        CommandItem {
            objectName: "goInboxMenuItem"
            title: qsTr("Inbox")
            shortcut: "Ctrl+1"
            onRun: bar.commands.goInbox()
        }
        CommandItem {
            objectName: "goTodayMenuItem"
            title: qsTr("Today")
            shortcut: "Ctrl+2"
            onRun: bar.commands.goToday()
        }
        CommandItem {
            objectName: "goUpcomingMenuItem"
            title: qsTr("Upcoming")
            shortcut: "Ctrl+3"
            onRun: bar.commands.goUpcoming()
        }
        CommandItem {
            objectName: "goAnytimeMenuItem"
            title: qsTr("Anytime")
            shortcut: "Ctrl+4"
            onRun: bar.commands.goAnytime()
        }
        CommandItem {
            objectName: "goSomedayMenuItem"
            title: qsTr("Someday")
            shortcut: "Ctrl+5"
            onRun: bar.commands.goSomeday()
        }
        CommandItem {
            objectName: "goLogbookMenuItem"
            title: qsTr("Logbook")
            shortcut: "Ctrl+6"
            onRun: bar.commands.goLogbook()
        }
        CommandItem {
            objectName: "goTrashMenuItem"
            title: qsTr("Trash")
            shortcut: "Ctrl+7"
            onRun: bar.commands.goTrash()
        }
    }

    QuilmMenu {
        objectName: "toDoMenu"
        title: qsTr("To-Do")
        CommandItem {
            objectName: "completeMenuItem"
            title: qsTr("Complete")
            shortcut: "Ctrl+K"
            available: bar.commands.hasSelectedTask
            onRun: bar.commands.complete()
        }
        CommandItem {
            objectName: "cancelMenuItem"
            title: qsTr("Cancel")
            shortcut: "Ctrl+Alt+K"
            available: bar.commands.hasSelectedTask
            onRun: bar.commands.cancel()
        }
        Divider {}
        CommandItem {
            objectName: "todayMenuItem"
            title: qsTr("Today")
            shortcut: "Ctrl+T"
            available: bar.commands.hasSelectedTask
            onRun: bar.commands.scheduleToday()
        }
        CommandItem {
            objectName: "tomorrowMenuItem"
            title: qsTr("Tomorrow")
            shortcut: "Shift+Ctrl+T"
            available: bar.commands.hasSelectedTask
            onRun: bar.commands.scheduleTomorrow()
        }
        CommandItem {
            objectName: "anytimeMenuItem"
            title: qsTr("Anytime")
            shortcut: "Ctrl+E"
            available: bar.commands.hasSelectedTask
            onRun: bar.commands.scheduleAnytime()
        }
        CommandItem {
            objectName: "somedayMenuItem"
            title: qsTr("Someday")
            shortcut: "Ctrl+O"
            available: bar.commands.hasSelectedTask
            onRun: bar.commands.scheduleSomeday()
        }
        Divider {}
        CommandItem {
            objectName: "moveToTrashMenuItem"
            title: qsTr("Move to Trash")
            shortcut: "Ctrl+Backspace"
            available: bar.commands.hasSelectedTask
            onRun: bar.commands.moveToTrash()
        }
    }
}
