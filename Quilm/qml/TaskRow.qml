import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quilm

// One task: the checkbox beside the title and badges, or, while the window's expanded task is
// this one, beside the inline editor on a raised card. Swipe right to complete or reopen, left
// for Delete, Today and Someday (Put Back in the Trash); the grip at the end drags the task.
SwipeDelegate {
    id: control
    required property RowHost host
    // The list model's row: taskID (recordID), title, status, trashed, details, checkbox, swipes.
    required property var row
    required property int rowIndex
    // Empty while the list keeps the row aside: no name, not expanded, no editor.
    readonly property string taskID: live ? row.recordID : ""
    readonly property bool expanded: host.scene.state.expandedTaskID !== "" && host.scene.state.expandedTaskID === taskID
    readonly property var leading: row.leadingSwipe
    // The badges, read from the model once per task: each read of the role builds them again.
    readonly property var details: row.details
    // The list's keyboard stops on the row; Return or Space opens it.
    readonly property Item keyboardItem: control
    function activate() {
        if (!expanded)
            host.scene.state.expandedTaskID = taskID
    }
    // Space opens the row, as Return does, rather than press it as a button.
    Keys.onSpacePressed: activate()
    // The Menu key: the menu a right click opens, under the title.
    function openMenu() {
        host.taskMenuRequested(taskID, control, control.leftPadding, control.height)
    }
    // The leading button as the swipe began: a full swipe that completes the task must not turn
    // the closing bar into "Reopen".
    property var swipedLeading: leading
    onLeadingChanged: if (swipe.position === 0) swipedLeading = leading
    swipe.onPositionChanged: if (swipe.position === 0) swipedLeading = leading
    // An opening row closes its swipe, or the buttons would frame the card.
    onExpandedChanged: {
        if (expanded)
            swipe.close()
        heightAnimates = live && !reusing
        opened = expanded
    }

    // The list keeps rows that leave the screen and hands them to rows that come (ListRow):
    // a kept row closes its swipe, drops a drag and its editor; a row taken again starts as a
    // new one does, at its height, without motion.
    property bool live: true
    property bool reusing: false
    function pool() {
        checkbox.animates = false
        heightAnimates = false
        live = false
        swipe.close()
        if (grip.dragging) {
            grip.dragging = false
            host.dragCanceled()
        }
    }
    function reuse() {
        reusing = true
        heightAnimates = false
        live = true
        opened = expanded
        swipedLeading = leading
        checkbox.settle()
        checkbox.animates = true
        reusing = false
    }

    objectName: "taskRow-" + taskID
    Accessible.name: row.spokenName
    Accessible.description: row.spokenDetails
    Accessible.role: Accessible.ListItem
    width: parent ? parent.width : implicitWidth
    leftPadding: Theme.listInset
    rightPadding: Theme.listInset
    topPadding: opened ? Theme.spacingLarge : 5
    bottomPadding: opened ? 14 : 5
    hoverEnabled: true
    swipe.enabled: !expanded
    // Once a row has been opened, its height animates with the list's spring. A row just made, as
    // when a list opens, takes its height at once: growing every new row kept the list relaying
    // out and drawing for half a second.
    property bool heightAnimates: false
    // What sets the row's height follows `expanded` only once the animation is chosen.
    property bool opened: false
    Component.onCompleted: opened = expanded
    Behavior on implicitHeight {
        enabled: control.heightAnimates && control.host.animates
        SpringAnimation { spring: control.host.springStiffness; damping: control.host.springDamping }
    }

    // Qt 6.4's Loader and the swipe make these components in contexts of their own, which a
    // component bound to this file refuses; so the file stays unbound and its ids are reached
    // through the context, which qmllint cannot follow.
    // qmllint disable unqualified
    background: Item {
        // Opaque, so the swipe buttons show only where the row has moved away, also round the card.
        Rectangle {
            anchors.fill: parent
            color: Theme.paper
        }
        // The raised card: a soft shadow of black at 8 % under a rounded surface.
        Repeater {
            model: control.expanded ? 3 : 0
            Rectangle {
                required property int index
                // Round the card (14 in from the sides, 4 from the top, 6 from the bottom).
                anchors.fill: parent
                anchors.leftMargin: 14 - (index + 1) * 1.5
                anchors.rightMargin: 14 - (index + 1) * 1.5
                anchors.topMargin: 4 - (index + 1) * 1.5 + 2
                anchors.bottomMargin: 6 - (index + 1) * 1.5 - 2
                radius: 14 + (index + 1) * 1.5
                color: "transparent"
                border.width: 2
                border.color: Qt.rgba(0, 0, 0, 0.08 / (index + 1.5))
            }
        }
        // The keyboard's place on a closed row: a ring where the open row's card would be, kept
        // within the row, since the row below is drawn over anything that reaches past it.
        Item {
            readonly property bool visualFocus: control.visualFocus && !control.expanded
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            anchors.topMargin: Theme.focusRingGap
            anchors.bottomMargin: Theme.focusRingGap
            FocusRing { radius: 11 }
        }
        // The open card's surface, made while the row is open: a hidden rounded rectangle is
        // still drawn again whenever the row is given another task.
        Repeater {
            model: control.expanded ? 1 : 0
            Rectangle {
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                anchors.topMargin: 4
                anchors.bottomMargin: 6
                radius: 14
                color: Theme.surface
            }
        }
    }

    // pool() reaches the checkbox and the grip by id, so the content item is made at once.
    // qmllint disable deferred-property-id
    contentItem: RowLayout {
        // qmllint enable deferred-property-id
        spacing: Theme.spacingMedium
        Checkbox {
            id: checkbox
            objectName: "checkbox-" + control.taskID
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: control.opened ? 2 : 0
            status: control.row.status
            look: control.row.checkbox
            enabled: !control.row.trashed
            // Tab reaches it on the open row only: the list's rows are one stop.
            focusPolicy: control.expanded ? Qt.StrongFocus : Qt.NoFocus
            onToggled: control.host.listModel.perform(control.taskID, TaskAction.Toggle)
        }
        Loader {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            sourceComponent: control.opened ? editor : collapsed
        }
        // The grip: press and drag to move the task within its section or onto a sidebar row.
        MouseArea {
            id: grip
            objectName: "grip-" + control.taskID
            visible: !control.opened
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: 20
            Layout.preferredHeight: 24
            preventStealing: true
            cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
            hoverEnabled: true
            property point start
            property bool dragging: false
            onPressed: (mouse) => { start = Qt.point(mouse.x, mouse.y); dragging = false }
            onPositionChanged: (mouse) => {
                // Hovering reports moves too; only a press and a move drag.
                if (!pressed)
                    return
                const scene = mapToItem(null, mouse.x, mouse.y)
                if (!dragging && Math.abs(mouse.x - start.x) + Math.abs(mouse.y - start.y) > 4) {
                    dragging = true
                    control.host.dragBegun(control.rowIndex, control.taskID, control.row.title, scene.x, scene.y)
                }
                if (dragging)
                    control.host.dragMoved(scene.x, scene.y)
            }
            onReleased: {
                if (dragging)
                    control.host.dragEnded()
                dragging = false
            }
            onCanceled: {
                if (dragging)
                    control.host.dragEnded()
                dragging = false
            }
            // A row that goes away mid-drag (the list switched) takes its card with it.
            Component.onDestruction: if (dragging) control.host.dragCanceled()
            // Its lines are made while they show: a list has many rows, few of them hovered.
            Loader {
                anchors.centerIn: parent
                active: control.hovered || grip.containsMouse || grip.pressed
                opacity: 0.9
                sourceComponent: Column {
                    spacing: 3
                    Repeater {
                        model: 3
                        Rectangle { width: 12; height: 1.5; radius: 1; color: Theme.muted }
                    }
                }
            }
        }
    }

    Component {
        id: collapsed
        Column {
            spacing: Theme.spacingTiny
            Label {
                objectName: "taskTitle-" + control.taskID
                width: parent.width
                text: control.row.title
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                font.strikeout: control.row.status === TaskStatus.Canceled
                color: control.row.status === TaskStatus.Open ? Theme.text : Theme.muted
            }
            Row {
                visible: control.details.length > 0
                spacing: Theme.spacing
                width: parent.width
                clip: true
                // By a count that only grows, not by the list itself: a row given another task
                // (reuse, a search) keeps its badges, takes their new values and hides the ones
                // it does not need, instead of making them all again.
                Repeater {
                    readonly property int needed: control.details.length
                    property int made: 0
                    onNeededChanged: made = Math.max(made, needed)
                    Component.onCompleted: made = Math.max(made, needed)
                    model: made
                    Row {
                        id: badge
                        required property int index
                        readonly property var detail: control.details[index] ?? {}
                        visible: index < control.details.length
                        spacing: 3
                        readonly property color tint: detail.urgent ? Theme.coral : Theme.muted
                        Symbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: badge.detail.symbol ?? ""
                            color: badge.tint
                            size: 11
                            Accessible.ignored: true
                        }
                        Label {
                            text: badge.detail.text ?? ""
                            font: Theme.font(Theme.captionSize, Theme.Regular)
                            color: badge.tint
                        }
                    }
                }
            }
        }
    }

    // The editor by its file: its type is compiled when a row first opens (or ahead, by the
    // pane), not with every row.
    Component {
        id: editor
        Loader {
            // The editor made, kept to unregister it when it goes.
            property Item made: null
            Component.onCompleted: setSource("TaskEditor.qml", {
                scene: control.host.scene,
                taskID: Qt.binding(() => control.taskID)
            })
            // qmllint disable type
            onLoaded: {
                made = item
                // Closing it with the keyboard gives the keyboard back to the row.
                // (with Tab's reason, so that the row shows its focus ring)
                item.closing.connect(() => control.forceActiveFocus(Qt.TabFocusReason))
                control.host.openEditor = item
            }
            // qmllint enable type
            Component.onDestruction: {
                if (control.host.openEditor === made)
                    control.host.openEditor = null
            }
        }
    }

    // A click opens the row; the delegate's own clicked signal would answer a right click too.
    TapHandler {
        acceptedButtons: Qt.LeftButton
        // While swiped open a click belongs to the buttons.
        enabled: control.swipe.position === 0
        onTapped: {
            if (!control.expanded)
                control.host.scene.state.expandedTaskID = control.taskID
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (point) => control.host.taskMenuRequested(control.taskID, control, point.position.x,
                                                        point.position.y)
    }

    // Swiping right: Complete or Reopen; a full swipe runs it. A trashed task has nothing there
    // and does not swipe right at all.
    swipe.left: control.leading ? leadingButton : null
    Component {
        id: leadingButton
        Rectangle {
            width: control.width
            height: control.height
            color: Theme.leaf
            Row {
                anchors.verticalCenter: parent.verticalCenter
                x: Theme.listInset
                spacing: Theme.spacingCompact
                Symbol {
                    name: "checkmark"
                    color: Theme.inkOn(Theme.leaf)
                    size: 16
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    objectName: "swipe-leading"
                    text: control.swipedLeading ? control.swipedLeading.title : ""
                    color: Theme.inkOn(Theme.leaf)
                    font: Theme.font(Theme.bodySize, Theme.Medium)
                }
            }
        }
    }
    swipe.onCompleted: {
        if (swipe.position > 0 && swipedLeading) {
            const action = swipedLeading
            swipe.close()
            host.listModel.perform(taskID, action.action, action.argument)
        }
    }

    // Swiping left: the trailing buttons.
    swipe.right: Row {
        anchors.right: parent.right
        height: control.height
        Repeater {
            model: control.row.trailingSwipe
            // The delegate keeps the mouse while swiped; its attached signals reach the button.
            Rectangle {
                id: swipeButton
                required property var modelData
                objectName: "swipe-" + modelData.title
                Accessible.name: modelData.title
                Accessible.role: Accessible.Button
                width: 76
                height: control.height
                color: modelData.tint === "destructive" ? Theme.coral
                     : modelData.tint === "accent" ? Theme.violet : Theme.color(modelData.tint)
                readonly property color ink: Theme.inkOn(color)
                opacity: SwipeDelegate.pressed ? 0.8 : 1
                Column {
                    anchors.centerIn: parent
                    spacing: Theme.spacingTiny
                    Symbol {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: swipeButton.modelData.symbol
                        color: swipeButton.ink
                        size: 16
                    }
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        objectName: "swipeLabel-" + swipeButton.modelData.title
                        text: swipeButton.modelData.title
                        color: swipeButton.ink
                        font: Theme.font(Theme.captionSize, Theme.Medium)
                    }
                }
                function run() {
                    const action = modelData
                    control.swipe.close()
                    control.host.listModel.perform(control.taskID, action.action, action.argument)
                }
                SwipeDelegate.onClicked: run()
                // Not a control, so the buttons' Press for assistive tools is given here.
                Accessible.onPressAction: run()
            }
        }
    }
    // qmllint enable unqualified
}
