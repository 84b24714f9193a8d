pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quilm

// The search results' title and the matching projects, each opening its project.
Column {
    id: search
    required property Scene scene
    required property ListHeaderModel model
    objectName: "searchHeader"
    spacing: Theme.spacingMedium

    HeaderTitle {
        title: search.model.title
        symbol: search.model.symbol
        tint: Theme.color(search.model.tint)
    }
    Repeater {
        model: ProjectButtonsModel {
            store: search.scene.store
            query: search.scene.state.searchText
        }
        ProjectButton {
            onClicked: search.scene.state.showProject(projectId)
        }
    }
}
