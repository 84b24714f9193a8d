pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quilm

// The content of a signed-in window: the sidebar and the list pane side by side, the window's
// search field above the pane. Its model makes the window's scene (the store and the window's own
// state, starting at Today), which every view below and the window's menu bar act on. The model
// keeps the store synced while the content exists and syncs once more whenever the window becomes
// active.
Rectangle {
    id: view
    objectName: "mainView"
    required property QuilmStore store
    required property Session session
    readonly property Scene scene: windowModel.scene
    color: Theme.paper

    MainWindowModel {
        id: windowModel
        store: view.store
        active: view.Window.active
    }

    Connections {
        target: view.scene.state
        // Find… focuses the field on every use, also when it already has the focus.
        function onFindRequestChanged() {
            searchField.forceActiveFocus()
            searchField.selectAll()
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
            scene: view.scene
            session: view.session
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
                    text: view.scene.state.searchText
                    onTextEdited: view.scene.state.searchText = text
                    Keys.onEscapePressed: {
                        view.scene.state.searchText = ""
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
                    model: view.scene.state.hasCurrentItem ? 1 : 0
                    TaskListView {
                        anchors.fill: parent
                        scene: view.scene
                        item: view.scene.state.currentItem
                    }
                }

                // Made only while no list is chosen, which a window seldom shows.
                Repeater {
                    model: view.scene.state.hasCurrentItem ? 0 : 1
                    Column {
                        objectName: "pickAList"
                        Accessible.name: "Pick a list"
                        anchors.centerIn: parent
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
}
