import QtQuick
import QtQuick.Controls
import Quilm

// The list pane of one window: the header and quick add scroll with the rows of the item's
// groups, trashed projects, placeholder and a project's logged items. The rows come from a C++
// model, so only the rows on screen have delegates.
Rectangle {
    id: pane
    objectName: "taskListView"
    required property Scene scene
    required property sidebarItem item
    readonly property alias listModel: rows
    // The row being dragged by its grip: the source row and its task.
    property int dragRow: -1
    property string dragTaskID: ""
    // Where a dropped row would land, or -1 when it cannot land here.
    property int dropBefore: -1
    color: Theme.paper
    Accessible.name: rows.title

    // The row the keyboard is on, by its key, which outlives the row's index.
    property alias keyboardKey: rowHost.keyboardKey
    ListKeyboard {
        id: rowKeys
        model: rows
        stopRole: "keyboardStop"
    }

    // Gives the keyboard to a row, scrolling it into view; false when there is no such row.
    function focusRow(row, reason) {
        if (row < 0)
            return false
        revealedTaskID = ""
        list.positionViewAtIndex(row, ListView.Contain)
        const shown = list.itemAtIndex(row)
        if (!shown || !shown.keyboardItem)
            return false
        keyboardKey = rowKeys.valueAt(row, "key")
        shown.keyboardItem.forceActiveFocus(reason)
        return true
    }
    // The keyboard enters the rows where it last was, or at the first row.
    function enterRows(reason) {
        return focusRow(rowKeys.entry(Math.max(rowKeys.rowOf("key", keyboardKey), 0)), reason)
    }
    // A key pressed on a row: arrows and the like move, Return or Space act, the Menu key or
    // Shift+F10 open the row's menu.
    function rowKeyPressed(row, event, activate, openMenu) {
        const to = rowKeys.step(row, event.key, event.modifiers,
                                Math.max(1, Math.floor(list.height / 40)))
        if (to >= 0) {
            // A keyboard move, given as Tab's reason so that the row shows its focus ring.
            focusRow(to, Qt.TabFocusReason)
            event.accepted = true
        } else if (rowKeys.activates(event.key, event.modifiers)) {
            activate()
            event.accepted = true
        } else if (openMenu && rowKeys.opensMenu(event.key, event.modifiers)) {
            openMenu()
            event.accepted = true
        }
    }
    // Tab from a row: into the open editor, else on out of the list; Shift+Tab: back to quick add
    // or the header.
    function leaveRows(forward) {
        const reason = forward ? Qt.TabFocusReason : Qt.BacktabFocusReason
        if (forward && openEditor) {
            openEditor.focusTitle(reason) // qmllint disable type
            return
        }
        const target = pane.afterRows(forward)
        if (target)
            target.forceActiveFocus(reason)
    }
    function afterRows(forward) {
        return rowsEntry ? rowsEntry.nextItemInFocusChain(forward) : null
    }
    // The open row's editor registers itself, so that Tab from the rows reaches it.
    property alias openEditor: rowHost.openEditor
    property Item rowsEntry: null

    TaskListModel {
        id: rows
        store: pane.scene.store
        state: pane.scene.state
        item: pane.item
    }

    // The list's own spring: rows that appear, vanish or move, and a row opening; none with
    // reduce motion.
    readonly property bool animates: !Theme.reduceMotion
    readonly property real springStiffness: 15.8
    readonly property real springDamping: 0.85

    // Another item's rows take the place of the old ones: the list takes them at once, from its
    // top, the old rows' delegates given to the new rows, and nothing fades, moves or springs.
    property bool replacingRows: false
    Connections {
        target: rows
        function onRowsReplaced() {
            pane.replacingRows = true
            list.positionViewAtBeginning()
            pane.replacingRows = false
        }
    }

    // A keystroke in search gives most rows on screen another task: the list lays them out at
    // once, while the window still waits for its next frame, instead of in that frame.
    Connections {
        target: rows
        function onRowsSearched() { list.forceLayout() }
    }

    // The editor's type, compiled on the engine's loading thread once the window shows, so that
    // the first row to open does not wait for it, and the window's start does not either.
    readonly property Component editorAhead: Window.window && Window.window.visible
        ? Qt.createComponent("TaskEditor.qml", Component.Asynchronous, pane) : null

    RowHost {
        id: rowHost
        listModel: rows
        scene: pane.scene
        animates: pane.animates && !pane.replacingRows
        springStiffness: pane.springStiffness
        springDamping: pane.springDamping
        onRowKeyPressed: (row, event, activate, openMenu) => pane.rowKeyPressed(row, event, activate, openMenu)
        onLeaveRows: (forward) => pane.leaveRows(forward)
        onTaskMenuRequested: (taskID, item, x, y) => pane.openTaskMenu(taskID, item, x, y)
        onHeadingMenuRequested: (headingId, item) => pane.openHeadingMenu(headingId, item)
        onDragBegun: (row, taskID, title, sceneX, sceneY) => pane.beginDrag(row, taskID, title, sceneX, sceneY)
        onDragMoved: (sceneX, sceneY) => pane.moveDrag(sceneX, sceneY)
        onDragEnded: pane.endDrag()
        onDragCanceled: pane.cancelDrag()
    }

    ListView {
        id: list
        objectName: "taskList"
        anchors.fill: parent
        model: rows
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        bottomMargin: 24
        // No current row: a list view focuses its current row, and the first row of an empty
        // list would become current and take the keyboard from quick add. The keyboard's row
        // is the pane's own.
        currentIndex: -1
        keyNavigationEnabled: false
        // Rows that scroll away or leave the results are kept and given to the rows that come:
        // making a task row costs more than a frame's worth of rows (see ListRow's pooled/reused).
        reuseItems: true
        // Search results are made only where they show: each keystroke gives the rows new tasks,
        // and rows kept ready below the view would double that work in the frame that shows the
        // results. Other lists keep Qt's 320 px ready, which a switch of lists hands to the new
        // rows.
        cacheBuffer: pane.item.kind === "search" ? 0 : 320
        onMovementStarted: pane.revealedTaskID = ""
        onContentHeightChanged: pane.keepRevealed()
        onOriginYChanged: pane.keepRevealed()
        Accessible.role: Accessible.List
        Accessible.name: rows.title
        // A row that goes away with the keyboard leaves it to the list: the next key brings it
        // back to a row.
        Keys.onPressed: (event) => {
            if (rowKeys.step(-1, event.key, event.modifiers) >= 0 && pane.enterRows(Qt.TabFocusReason))
                event.accepted = true
        }
        ScrollBar.vertical: ScrollBar {
            onPressedChanged: if (pressed) pane.revealedTaskID = ""
        }

        // Qt 6.4's list view makes its header in a context of its own, which a component bound to
        // this file refuses; so the file stays unbound and its ids are reached through the
        // context, which qmllint cannot follow.
        // qmllint disable unqualified
        header: Column {
            width: list.width
            ListHeader {
                width: parent.width
                scene: pane.scene
                item: pane.item
            }
            QuickAddField {
                x: Theme.listInset
                width: parent.width - 2 * Theme.listInset
                visible: rows.quickAdd
                height: visible ? implicitHeight : 0
                scene: pane.scene
                item: pane.item
                onAdded: (taskID) => pane.reveal(taskID)
            }
            // The rows' place in the Tab order, after quick add: it hands the keyboard on to
            // a row. Tab and Shift+Tab on a row leave the rows as a whole.
            Item {
                id: rowsEntry
                objectName: "taskRowsEntry"
                width: 1
                height: 0
                activeFocusOnTab: rowKeys.hasStops
                onActiveFocusChanged: if (activeFocus) pane.enterRows(Qt.TabFocusReason)
                Component.onCompleted: pane.rowsEntry = rowsEntry
            }
        }

        delegate: ListRow {
            width: list.width
            host: rowHost
        }
        // qmllint enable unqualified

        // The list's spring (response 0.2 s, damping fraction 0.85): Qt's spring steps every
        // 16 ms, so stiffness = (2 pi / 0.2)^2 * 0.016 and damping = 2 * 0.85 * (2 pi / 0.2) * 0.016.
        remove: Transition {
            enabled: rowHost.animates
            NumberAnimation { property: "opacity"; to: 0; duration: 200; easing.type: Easing.OutCubic }
        }
        displaced: Transition {
            enabled: rowHost.animates
            SpringAnimation { property: "y"; spring: pane.springStiffness; damping: pane.springDamping }
            NumberAnimation { property: "opacity"; to: 1; duration: 200 }
        }
        move: Transition {
            enabled: rowHost.animates
            SpringAnimation { property: "y"; spring: pane.springStiffness; damping: pane.springDamping }
        }
    }

    // Reordering: a row's grip drags it; dropping between rows of its own section moves it.
    DropArea {
        objectName: "taskListDropArea"
        anchors.fill: list
        keys: ["text/plain"]
        onEntered: (drag) => { drag.accepted = pane.dragRow >= 0 }
        onPositionChanged: (drag) => { pane.dropBefore = pane.insertionAt(drag.y) }
        onExited: pane.dropBefore = -1
        onDropped: (drop) => {
            const before = pane.insertionAt(drop.y)
            pane.dropBefore = -1
            if (rows.moveRow(pane.dragRow, before))
                drop.accept(Qt.MoveAction)
        }
    }

    Rectangle {
        objectName: "dropIndicator"
        visible: pane.dropBefore >= 0
        x: Theme.listInset
        width: list.width - 2 * Theme.listInset
        z: 2
        height: 2
        radius: 1
        color: Theme.violet
        y: pane.indicatorY(pane.dropBefore)
    }

    // Scrolls the list just enough to show the task's row, as after quick add: a new task may
    // land far below the rows on screen.
    function reveal(taskID) {
        revealedTaskID = taskID
        keepRevealed()
    }
    // Kept in view until the list is scrolled or the keyboard moves to a row: far from the rows
    // on screen the list places a row by an estimate of the rows between, and the rows it then
    // makes around it may push it out.
    property string revealedTaskID: ""
    Connections {
        target: pane.scene.state
        // Opening or closing a row moves the rows by intent: the list follows the user again.
        function onExpandedTaskIDChanged() { pane.revealedTaskID = "" }
    }
    // Another list starts at its top.
    onItemChanged: revealedTaskID = ""
    function keepRevealed() {
        const row = revealedTaskID === "" ? -1 : rows.rowOfTask(revealedTaskID)
        if (row < 0)
            return
        list.positionViewAtIndex(row, ListView.Contain)
    }

    // The row before which a drop at `y` (in the list's coordinates) inserts, or -1.
    function insertionAt(y) {
        const contentY = y + list.contentY
        let row = list.indexAt(list.width / 2, contentY)
        if (row < 0)
            return -1
        const item = list.itemAtIndex(row)
        const before = contentY < item.y + item.height / 2 ? row : row + 1
        return rows.canMoveTo(pane.dragRow, before) ? before : -1
    }

    function indicatorY(before) {
        if (before < 0)
            return 0
        const above = list.itemAtIndex(before - 1)
        const below = list.itemAtIndex(before)
        const y = below ? below.y : (above ? above.y + above.height : 0)
        return y - list.contentY - 1
    }

    // What a grip drags: a small card with the task's title, carried in the window's overlay so
    // that it can travel over the sidebar. Its payload is the task id as plain text.
    Rectangle {
        id: dragCard
        objectName: "taskDragCard"
        parent: Overlay.overlay
        visible: Drag.active
        width: Math.min(280, dragLabel.implicitWidth + 24)
        height: 32
        radius: Theme.radiusMedium
        color: Theme.surface
        border.color: Theme.line
        opacity: 0.95
        Drag.dragType: Drag.Internal
        Drag.keys: ["text/plain"]
        Drag.mimeData: ({ "text/plain": pane.dragTaskID })
        Drag.supportedActions: Qt.MoveAction | Qt.CopyAction
        Drag.hotSpot.y: height / 2
        Label {
            id: dragLabel
            anchors.verticalCenter: parent.verticalCenter
            x: Theme.spacingLarge
            width: parent.width - 24
            elide: Text.ElideRight
            text: pane.dragTitle
            color: Theme.text
            font: Theme.font(Theme.bodySize, Theme.Medium)
        }
    }
    property string dragTitle: ""

    // Called by a row's grip.
    function beginDrag(row, taskID, title, sceneX, sceneY) {
        dragRow = row
        dragTaskID = taskID
        dragTitle = title
        moveDrag(sceneX, sceneY)
        dragCard.Drag.active = true
    }
    // The card hangs right of the pointer, but stays inside the window: the grips sit at the
    // window's right edge. The hot spot follows the pointer, so drops land where it points.
    function moveDrag(sceneX, sceneY) {
        const room = dragCard.parent ? dragCard.parent.width : sceneX + dragCard.width
        const x = Math.max(0, Math.min(sceneX - 12, room - dragCard.width))
        dragCard.Drag.hotSpot.x = sceneX - x
        dragCard.x = x
        dragCard.y = sceneY - dragCard.Drag.hotSpot.y
    }
    function endDrag() {
        if (dragCard.Drag.active)
            dragCard.Drag.drop()
        cancelDrag()
    }
    function cancelDrag() {
        dragCard.Drag.active = false
        dragRow = -1
        dragTaskID = ""
        dropBefore = -1
    }

    // One menu for all rows and one for all headings, made when first opened.
    LazyPopup {
        id: rowMenu
        host: pane
        TaskMenu {
            id: taskMenu
            objectName: "taskContextMenu"
            property string taskID
            onChosen: (action, argument) => rows.perform(taskMenu.taskID, action, argument)
        }
    }

    LazyPopup {
        id: headingMenu
        host: pane
        Menu {
            id: headingOptions
            objectName: "headingOptionsMenu"
            property string headingId
            MenuItem {
                objectName: "deleteHeading"
                text: qsTr("Delete Heading")
                ControlTone.tone: ControlTone.Destructive
                onTriggered: rows.trashHeading(headingOptions.headingId) // qmllint disable unqualified
            }
        }
    }

    // Opens the task menu at a point of `item` (where the user clicked).
    function openTaskMenu(taskID, item, x, y) {
        const menu = rowMenu.get()
        menu.taskID = taskID
        menu.entries = rows.menuEntries(taskID)
        menu.popup(item, x, y)
    }

    // Opens a heading's options under its button.
    function openHeadingMenu(headingId, item) {
        const menu = headingMenu.get()
        menu.headingId = headingId
        menu.popup(item, 0, item.height)
    }
}
