pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quilm

// The search results' title and the matching projects, each opening its project.
Column {
    id: search
    required property QuilmStore store
    required property SceneState state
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
            store: search.store
            query: search.state.searchText
        }
        ProjectButton {
            onClicked: search.state.showProject(projectId)
        }
    }
}
