import QtQuick
import QtQuick.Controls
import Quilm

// One row of the list pane, drawn for its kind: a task, a group header, a trashed project, the
// empty placeholder or the logged-items button. A row the keyboard can stop on names the item
// that takes it (`keyboardItem`) and what Return or Space does there (`activate`).
FocusScope {
    id: listRow
    required property var model
    required property int index
    required property RowHost host
    implicitHeight: loader.implicitHeight
    height: implicitHeight
    // (Every kind of row names its own; qmllint sees the loaded item only as an object.)
    // qmllint disable type
    readonly property Item keyboardItem: loader.item && loader.item.keyboardItem !== undefined
                                         ? loader.item.keyboardItem : null
    // qmllint enable type

    // A row the model has just removed has no key left to remember.
    onActiveFocusChanged: if (activeFocus && listRow.model.key !== undefined) listRow.host.keyboardKey = listRow.model.key
    // Only keys pressed on the row itself move or act: its editor's fields keep theirs.
    Keys.onPressed: (event) => {
        if (keyboardItem && keyboardItem.activeFocus)
            listRow.host.rowKeyPressed(listRow.index, event, () => loader.item.activate(),
                                       loader.item.openMenu ? () => loader.item.openMenu() : null)
    }
    Keys.onTabPressed: (event) => {
        if (keyboardItem && keyboardItem.activeFocus)
            listRow.host.leaveRows(true)
        else
            event.accepted = false
    }
    Keys.onBacktabPressed: (event) => {
        if (keyboardItem && keyboardItem.activeFocus)
            listRow.host.leaveRows(false)
        else
            event.accepted = false
    }

    // A row the list keeps aside for reuse is hidden, so that a screen reader and a search by
    // name pass over it; it gives the keyboard back to the list, as a row that goes away does,
    // and drops what it had open (a task row's editor commits as when its row went away).
    // (A task row has pool() and reuse(); qmllint sees the loaded item only as an object.)
    // qmllint disable type
    ListView.onPooled: {
        if (activeFocus)
            ListView.view.forceActiveFocus()
        visible = false
        fadeIn.stop()
        opacity = 1
        if (loader.item && loader.item.pool)
            loader.item.pool()
    }
    // Taken again for another row: shown at once, as a new row is.
    ListView.onReused: {
        if (loader.item && loader.item.reuse)
            loader.item.reuse()
        visible = true
    }
    // qmllint enable type

    // A row the model inserts fades in. The list's own add transition is not used: while it runs
    // the list keeps the rows below where they were, and a row that grows meanwhile overlaps them.
    ListView.onAdd: if (listRow.host.animates) fadeIn.start()
    NumberAnimation {
        id: fadeIn
        target: listRow
        property: "opacity"
        from: 0
        to: 1
        duration: 200
        easing.type: Easing.OutCubic
    }

    Loader {
        id: loader
        width: parent.width
        sourceComponent: [taskRow, groupHeader, trashedProject, placeholder, loggedToggle][listRow.model.rowType]
    }

    // Qt 6.4's Loader cannot make a component bound to this file, so these components stay
    // unbound and reach the file's ids through their context, which qmllint cannot follow.
    // (Qt 6.4's AbstractButton has no click(): Return calls what the button's click does.)
    // qmllint disable unqualified type
    Component {
        id: taskRow
        TaskRow {
            host: listRow.host
            row: listRow.model
            rowIndex: listRow.index
        }
    }

    Component {
        id: groupHeader
        GroupHeader {
            function activate() { optionsRequested() }
            function openMenu() { optionsRequested() }
            leftPadding: Theme.listInset
            rightPadding: Theme.listInset
            topPadding: 18
            bottomPadding: Theme.spacingSmall
            title: listRow.model.title
            isHeading: listRow.model.isHeading
            onOptionsRequested: listRow.host.headingMenuRequested(listRow.model.recordID, keyboardItem)
        }
    }

    Component {
        id: trashedProject
        TrashedProjectRow {
            id: trashedRow
            function activate() { trashedRow.putBack() }
            leftPadding: Theme.listInset
            rightPadding: Theme.listInset
            title: listRow.model.title
            projectId: listRow.model.recordID
            onPutBack: listRow.host.listModel.restoreProject(listRow.model.recordID)
        }
    }

    Component {
        id: placeholder
        Item {
            implicitHeight: listRow.model.hasSeed ? flower.implicitHeight : text.implicitHeight + 40
            EmptyListView {
                id: flower
                objectName: "emptyListView"
                visible: listRow.model.hasSeed
                width: parent.width
                seed: listRow.model.seed
                message: listRow.model.title
            }
            Label {
                id: text
                objectName: "emptyListMessage"
                visible: !listRow.model.hasSeed
                y: 40
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: listRow.model.title
                color: Theme.muted
            }
        }
    }

    Component {
        id: loggedToggle
        Item {
            readonly property Item keyboardItem: button
            function activate() { button.toggle() }
            implicitHeight: button.implicitHeight + Theme.spacingSmall
            ToolButton {
                id: button
                objectName: "loggedItemsButton"
                // The list's keyboard stops here, not Tab.
                focusPolicy: Qt.NoFocus
                // Its title lines up with the rows' titles.
                x: Theme.listInset - leftPadding
                y: Theme.spacingSmall
                text: listRow.model.title
                Accessible.name: text
                font: Theme.font(Theme.footnoteSize, Theme.Regular)
                function toggle() {
                    listRow.host.listModel.showsFinished = !listRow.host.listModel.showsFinished
                }
                onClicked: toggle()
            }
        }
    }
    // qmllint enable unqualified type
}
