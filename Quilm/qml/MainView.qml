pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quilm

// The content of a signed-in window: the sidebar and the list pane side by side, the window's
// search field above the pane, and the window's own SceneState (starting at Today), which it
// publishes to the window for the menu bar while it is shown. Its model keeps the store synced
// while the content exists and syncs once more whenever the window becomes active.
Rectangle {
    id: view
    objectName: "mainView"
    required property QuilmStore store
    required property Session session
    color: Theme.paper

    SceneState {
        id: theState
        Component.onCompleted: showList("today")
        // Find… focuses the field on every use, also when it already has the focus.
        onFindRequestChanged: {
            searchField.forceActiveFocus()
            searchField.selectAll()
        }
    }

    MainWindowModel {
        store: view.store
        active: view.Window.active
    }

    Component.onCompleted: {
        const window = ApplicationWindow.window
        if (window) {
            window.sceneState = theState
            window.sceneStore = view.store
        }
    }
    Component.onDestruction: {
        const window = ApplicationWindow.window
        if (window && window.sceneState === theState) {
            window.sceneState = null
            window.sceneStore = null
        }
    }

    SplitView {
        anchors.fill: parent
        orientation: Qt.Horizontal
        handle: Rectangle {
            implicitWidth: 1
            color: Theme.line
        }

        SidebarView {
            SplitView.minimumWidth: 200
            SplitView.preferredWidth: 230
            store: view.store
            session: view.session
            state: theState
        }

        ColumnLayout {
            SplitView.fillWidth: true
            SplitView.minimumWidth: 320
            spacing: 0

            ToolBar {
                objectName: "windowToolBar"
                Layout.fillWidth: true
                TextField {
                    id: searchField
                    objectName: "searchField"
                    Accessible.name: placeholderText
                    Accessible.searchEdit: true
                    anchors.right: parent.right
                    anchors.rightMargin: Theme.spacingLarge
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(260, parent.width - 24)
                    placeholderText: "Search to-dos and projects"
                    text: theState.searchText
                    onTextEdited: theState.searchText = text
                    Keys.onEscapePressed: {
                        theState.searchText = ""
                        focus = false
                    }
                    font: Theme.font(Theme.bodySize, Theme.Regular)
                    // Room for the magnifying glass before the text.
                    leftPadding: Theme.spacing + magnifier.size + Theme.spacing
                    Symbol {
                        id: magnifier
                        anchors.left: parent.left
                        anchors.leftMargin: Theme.spacing
                        anchors.verticalCenter: parent.verticalCenter
                        name: "magnifyingglass"
                        color: Theme.muted
                        size: 14
                    }
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                // The pane while a list is chosen. A Repeater, not a Loader: Qt 6.4's Loader
                // cannot make a component bound to this file.
                Repeater {
                    model: theState.hasCurrentItem ? 1 : 0
                    TaskListView {
                        anchors.fill: parent
                        store: view.store
                        state: theState
                        item: theState.currentItem
                    }
                }

                Column {
                    objectName: "pickAList"
                    Accessible.name: "Pick a list"
                    anchors.centerIn: parent
                    visible: !theState.hasCurrentItem
                    spacing: Theme.spacingMedium
                    Symbol {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "checklist"
                        color: Theme.muted
                        size: 40
                    }
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Pick a list"
                        font: Theme.font(Theme.titleSize, Theme.Bold)
                        color: Theme.muted
                    }
                }
            }
        }
    }
}
