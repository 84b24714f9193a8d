// Not a bound component file: Qt 6.4 cannot make the list's section delegate from one ("Component
// is not ready") and the sidebar would lose its section titles. Its components therefore reach
// the file's ids through their context, which qmllint cannot follow.
// qmllint disable unqualified
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quilm

// The left column: the lists, projects, areas and tags of the account, the Add and Account menus
// above them and the sync status strip below. Rows take task drops; project and area rows have
// context menus.
Rectangle {
    id: sidebar
    required property Scene scene
    required property Session session
    objectName: "sidebar"
    color: Theme.sidebar

    SidebarModel {
        id: sidebarModel
        store: sidebar.scene.store
        state: sidebar.scene.state
    }

    AccountMenuModel {
        id: accountModel
        session: sidebar.session
        onDeleteProblemChanged: {
            if (hasDeleteProblem)
                deleteProblemAlert.get().open()
            else if (deleteProblemAlert.made)
                deleteProblemAlert.made.close()
        }
    }

    // The task ids a drop carries as plain text.
    function droppedTexts(drop) {
        if (drop.hasText)
            return [drop.text]
        const text = drop.getDataAsString("text/plain")
        if (text)
            return [text]
        const source = drop.source
        if (source && source.Drag && source.Drag.mimeData && source.Drag.mimeData["text/plain"])
            return [source.Drag.mimeData["text/plain"]]
        return []
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The column's tool bar: its title and the Add and Account menus.
        Item {
            Layout.fillWidth: true
            implicitHeight: 48
            Label {
                anchors.left: parent.left
                anchors.leftMargin: Theme.spacingXLarge
                anchors.verticalCenter: parent.verticalCenter
                text: "Quilm"
                font: Theme.font(Theme.headlineSize, Theme.Bold)
                color: Theme.text
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: Theme.spacing
                anchors.verticalCenter: parent.verticalCenter
                spacing: Theme.spacingTiny
                ToolButton {
                    objectName: "addMenuButton"
                    Accessible.name: "Add"
                    icon.name: "plus"
                    onClicked: addMenu.get().popup(this, 0, height)
                }
                ToolButton {
                    objectName: "accountMenuButton"
                    Accessible.name: "Account"
                    icon.name: "ellipsis.circle"
                    onClicked: accountMenu.get().popup(this, 0, height)
                }
            }
        }

        ListView {
            id: list
            objectName: "sidebarList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: sidebarModel
            currentIndex: sidebarModel.selectedRow
            highlightFollowsCurrentItem: false
            // Rows are made as they scroll into view, none ahead below the fold: a window's first
            // frame makes only the rows it shows, and a row is cheap to make while scrolling.
            cacheBuffer: 0
            // One stop in the Tab order; inside it the arrow keys move the selection. The
            // selected row is the list's current one, so it is the row that takes the keyboard.
            activeFocusOnTab: true
            keyNavigationEnabled: false
            Accessible.role: Accessible.List
            Accessible.name: qsTr("Lists")

            ListKeyboard {
                id: sidebarKeys
                model: sidebarModel
            }
            Keys.onPressed: (event) => {
                const to = sidebarKeys.step(list.currentIndex, event.key, event.modifiers,
                                            Math.max(1, Math.floor(list.height / 30)))
                if (to >= 0) {
                    sidebarModel.select(to)
                    list.positionViewAtIndex(to, ListView.Contain)
                    event.accepted = true
                } else if (sidebarKeys.activates(event.key, event.modifiers) && list.currentIndex >= 0) {
                    sidebarModel.select(list.currentIndex)
                    event.accepted = true
                }
            }
            // Tab leaves the list from any row: the list itself would take the keyboard back.
            Keys.onTabPressed: list.leave(true)
            Keys.onBacktabPressed: list.leave(false)
            function leave(forward) {
                const next = list.nextItemInFocusChain(forward)
                if (next)
                    next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
            }
            boundsBehavior: Flickable.StopAtBounds
            bottomMargin: Theme.spacing
            ScrollBar.vertical: ScrollBar {}

            // One ring for the list, in the background of the row that has the keyboard (the
            // current row: a delegate below).
            FocusRing {
                // qmllint disable type
                parent: list.currentItem ? list.currentItem.background : null
                // qmllint enable type
                radius: Theme.radius + Theme.focusRingGap
            }

            section.property: "section"
            section.delegate: Item {
                required property string section
                width: ListView.view.width
                implicitHeight: sectionLabel.text !== "" ? 32 : 12
                Label {
                    id: sectionLabel
                    anchors.left: parent.left
                    anchors.leftMargin: Theme.spacingXLarge
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: Theme.spacingSmall
                    text: sidebarModel.sectionTitle(parent.section)
                    font: Theme.font(Theme.captionSize, Theme.Bold)
                    color: Theme.muted
                }
            }

            delegate: Item {
                id: row
                required property int index
                required property var item
                required property string kind
                required property string recordID
                required property string title
                required property string symbol
                required property string tint
                required property int badge
                readonly property bool selected: index === sidebarModel.selectedRow

                objectName: "sidebarRow:" + item.toKey()
                Accessible.name: title
                Accessible.description: badge > 0 ? String(badge) : ""
                Accessible.role: Accessible.ListItem
                Accessible.selectable: true
                Accessible.selected: selected
                width: ListView.view.width
                implicitHeight: 30

                Rectangle {
                    id: rowBackground
                    // The row has the keyboard only while the list has it: the ring shows then.
                    readonly property bool visualFocus: row.activeFocus
                    anchors.fill: parent
                    anchors.leftMargin: Theme.spacing
                    anchors.rightMargin: Theme.spacing
                    radius: Theme.radius
                    color: row.selected ? Theme.rowSelected
                         : dropArea.containsDrag || hover.hovered
                           ? Theme.rowHover
                           : "transparent"
                }
                readonly property Item background: rowBackground

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: Theme.spacingXLarge
                    anchors.rightMargin: Theme.spacingXLarge
                    spacing: Theme.spacing
                    Symbol {
                        name: row.symbol
                        // Rows without a tint of their own take the window's accent.
                        color: row.tint !== "" ? Theme.color(row.tint) : Theme.violet
                        size: 15
                    }
                    Text {
                        Layout.fillWidth: true
                        text: row.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: Theme.font(Theme.bodySize, row.kind === "area" ? Theme.Medium : Theme.Regular)
                        color: Theme.text
                    }
                    Text {
                        objectName: "badge"
                        visible: row.badge > 0
                        text: row.badge
                        font: Theme.font(Theme.footnoteSize, Theme.Regular)
                        color: Theme.muted
                    }
                }

                HoverHandler { id: hover }
                // A project's or an area's menu: by a right click where it is, by the Menu key or
                // Shift+F10 under the row's title.
                readonly property bool hasMenu: kind === "project" || kind === "area"
                function openMenu(item, x, y) {
                    if (row.kind === "project")
                        projectMenu.get().popupFor(row.recordID, item, x, y)
                    else
                        areaMenu.get().popupFor(row.recordID, item, x, y)
                }
                // A click selects; a right click opens the menu of a row that has one.
                TapHandler {
                    acceptedButtons: row.hasMenu ? Qt.LeftButton | Qt.RightButton : Qt.LeftButton
                    onTapped: (point, button) => {
                        if (button === Qt.RightButton)
                            row.openMenu(row, point.position.x, point.position.y)
                        else
                            sidebarModel.select(row.index)
                    }
                }
                Keys.onPressed: (event) => {
                    if (row.hasMenu && sidebarKeys.opensMenu(event.key, event.modifiers)) {
                        row.openMenu(row, Theme.spacingXLarge, row.height)
                        event.accepted = true
                    }
                }
                DropArea {
                    id: dropArea
                    anchors.fill: parent
                    onDropped: drop => {
                        if (sidebarModel.dropTasks(sidebar.droppedTexts(drop), row.item))
                            drop.accept(Qt.CopyAction)
                    }
                }
            }
        }

        SyncStatusBar {
            Layout.fillWidth: true
            store: sidebar.scene.store
        }
    }

    LazyPopup {
        id: addMenu
        host: sidebar
        Menu {
            objectName: "addMenu"
            MenuItem {
                objectName: "addNewProjectItem"
                text: "New Project"
                icon.name: "circle.dashed"
                onTriggered: sidebarModel.newProject()
            }
            MenuItem {
                objectName: "addNewAreaItem"
                text: "New Area"
                icon.name: "square.grid.2x2"
                onTriggered: sidebarModel.newArea()
            }
        }
    }

    LazyPopup {
        id: accountMenu
        host: sidebar
        Menu {
            objectName: "accountMenu"
            MenuItem {
                objectName: "syncNowItem"
                text: "Sync Now"
                icon.name: "arrow.triangle.2.circlepath"
                onTriggered: sidebarModel.syncNow()
            }
            // The e-mail line and its divider only once the address is known.
            MenuItem {
                id: emailLine
                objectName: "accountEmail"
                Accessible.name: text
                text: sidebar.session.email
                enabled: false
                visible: text !== ""
                height: visible ? implicitHeight : 0
                contentItem: Label {
                    text: emailLine.text
                    font: Theme.font(Theme.footnoteSize, Theme.Regular)
                    color: Theme.muted
                }
            }
            MenuSeparator {
                visible: emailLine.visible
                height: visible ? implicitHeight : 0
            }
            MenuItem {
                objectName: "devicesItem"
                text: "Devices\u2026"
                icon.name: "laptopcomputer.and.iphone"
                onTriggered: sidebar.openDevices()
            }
            MenuItem {
                objectName: "signOutItem"
                text: "Sign Out"
                icon.name: "rectangle.portrait.and.arrow.right"
                onTriggered: sidebar.session.signOut()
            }
            MenuItem {
                objectName: "deleteAccountItem"
                text: "Delete Account\u2026"
                icon.name: "person.crop.circle.badge.xmark"
                ControlTone.tone: ControlTone.Destructive
                onTriggered: deleteConfirmation.get().open()
            }
            MenuSeparator {}
            MenuItem {
                objectName: "supportLink"
                text: "Help and Support"
                icon.name: "questionmark.circle"
                onTriggered: AppLinks.open(AppLinks.support)
            }
            MenuItem {
                objectName: "privacyLink"
                text: "Privacy Policy"
                icon.name: "hand.raised"
                onTriggered: AppLinks.open(AppLinks.privacy)
            }
            MenuItem {
                objectName: "termsLink"
                text: "Terms"
                icon.name: "doc.text"
                onTriggered: AppLinks.open(AppLinks.terms)
            }
            MenuItem {
                id: versionLine
                objectName: "versionLabel"
                Accessible.name: text
                text: AppLinks.versionLabel
                enabled: false
                contentItem: Label {
                    text: versionLine.text
                    font: Theme.font(Theme.footnoteSize, Theme.Regular)
                    color: Theme.muted
                }
            }
        }
    }

    LazyPopup {
        id: projectMenu
        host: sidebar
        Menu {
            id: projectPopup
            objectName: "projectContextMenu"
            property string projectId
            function popupFor(id, item, x, y) {
                projectId = id
                popup(item, x, y)
            }
            MenuItem {
                objectName: "projectCompleteItem"
                text: "Complete Project"
                onTriggered: sidebarModel.setProjectStatus(projectPopup.projectId, TaskStatus.Completed)
            }
            MenuItem {
                objectName: "projectCancelItem"
                text: "Cancel Project"
                onTriggered: sidebarModel.setProjectStatus(projectPopup.projectId, TaskStatus.Canceled)
            }
            Menu {
                id: moveMenu
                objectName: "moveToAreaMenu"
                title: "Move to Area"
                MenuItem {
                    objectName: "moveToNoArea"
                    text: "No Area"
                    onTriggered: sidebarModel.moveProjectToArea(projectPopup.projectId, "")
                }
                Instantiator {
                    model: sidebarModel.areaChoices
                    delegate: MenuItem {
                        required property var modelData
                        objectName: "moveToArea:" + modelData.id
                        text: modelData.title
                        onTriggered: sidebarModel.moveProjectToArea(projectPopup.projectId,
                                                                    modelData.id)
                    }
                    onObjectAdded: (index, object) => moveMenu.insertItem(index + 1, object)
                    onObjectRemoved: (index, object) => moveMenu.removeItem(object)
                }
            }
            MenuSeparator {}
            MenuItem {
                objectName: "projectDeleteItem"
                text: "Delete Project"
                ControlTone.tone: ControlTone.Destructive
                onTriggered: sidebarModel.trashProject(projectPopup.projectId)
            }
        }
    }

    LazyPopup {
        id: areaMenu
        host: sidebar
        Menu {
            id: areaPopup
            objectName: "areaContextMenu"
            property string areaId
            function popupFor(id, item, x, y) {
                areaId = id
                popup(item, x, y)
            }
            MenuItem {
                objectName: "deleteAreaItem"
                text: "Delete Area"
                ControlTone.tone: ControlTone.Destructive
                onTriggered: sidebarModel.deleteArea(areaPopup.areaId)
            }
        }
    }

    // The sheets and dialogs are named by their files: their types are compiled when first
    // opened, not with the window.
    // The devices sheet is made at each opening, so that its list is fetched afresh.
    function openDevices() {
        const sheet = Qt.createComponent("DevicesSheet.qml").createObject(sidebar, {session: sidebar.session})
        sheet.closed.connect(sheet.destroy) // qmllint disable type
        sheet.open()
    }

    LazyPopup {
        id: deleteConfirmation
        host: sidebar
        source: "ConfirmDialog.qml"
        properties: ({
            objectName: "deleteAccountDialog",
            title: "Delete your account?",
            message: "Every task, project and area goes with it. This can't be undone.",
            actionText: "Delete Account"
        })
    }
    Connections {
        target: deleteConfirmation.made
        function onConfirmed() { accountModel.deleteAccount() }
    }

    LazyPopup {
        id: deleteProblemAlert
        host: sidebar
        source: "ConfirmDialog.qml"
        properties: ({
            objectName: "deleteProblemAlert",
            title: "The account was not deleted",
            message: Qt.binding(() => accountModel.deleteProblem)
        })
    }
    Connections {
        target: deleteProblemAlert.made
        function onClosed() { accountModel.clearDeleteProblem() }
    }
}
