import QtQuick
import QtQuick.Controls
import Quilm

// Placeholder until the main window lands: one SceneState per window content, starting at Today.
Rectangle {
    id: view
    objectName: "mainView"
    required property QtObject store
    required property Session session
    color: Theme.paper

    SceneState {
        id: sceneState
        Component.onCompleted: showList("today")
    }

    TaskListView {
        anchors.fill: parent
        store: view.store
        state: sceneState
        item: sceneState.currentItem
    }
}
