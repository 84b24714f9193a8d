import QtQuick
import QtQuick.Controls
import Quilm

// The header of the list pane for one SidebarItem: a title row for the plain lists and tags, and
// headers of their own for the Logbook, the Trash, the search results, a project and an area.
// A project or area the store does not have gets no header.
Item {
    id: header
    required property Scene scene
    required property sidebarItem item
    objectName: "listHeader"
    // The pane's rows start Theme.listInset in; the header lines up with them.
    implicitHeight: loader.item ? loader.implicitHeight + 24 : 0
    implicitWidth: loader.item ? loader.implicitWidth + 2 * Theme.listInset : 0

    ListHeaderModel {
        id: headerModel
        store: header.scene.store
        item: header.item
    }

    Loader {
        id: loader
        x: Theme.listInset
        y: 14
        width: parent.width - 2 * Theme.listInset
        sourceComponent: {
            switch (headerModel.header) {
            case ListHeaderModel.Title: return titleHeader
            case ListHeaderModel.Logbook: return logbookHeader
            case ListHeaderModel.Trash: return trashHeader
            case ListHeaderModel.Search: return searchHeader
            case ListHeaderModel.Project: return projectHeader
            case ListHeaderModel.Area: return areaHeader
            default: return null
            }
        }
    }

    // Qt 6.4's Loader cannot make a component bound to this file, so these components stay
    // unbound and reach the file's ids through their context, which qmllint cannot follow.
    // qmllint disable unqualified
    Component {
        id: titleHeader
        Item {
            implicitHeight: title.implicitHeight
            HeaderTitle {
                id: title
                title: headerModel.title
                symbol: headerModel.symbol
                tint: Theme.color(headerModel.tint)
            }
        }
    }

    Component {
        id: logbookHeader
        LogbookHeader { model: headerModel }
    }

    Component {
        id: trashHeader
        TrashHeader { model: headerModel }
    }

    Component {
        id: searchHeader
        SearchHeader {
            scene: header.scene
            model: headerModel
        }
    }

    Component {
        id: projectHeader
        ProjectHeader {
            scene: header.scene
            projectId: header.item.id
        }
    }

    Component {
        id: areaHeader
        AreaHeader {
            scene: header.scene
            areaId: header.item.id
        }
    }
    // qmllint enable unqualified
}
