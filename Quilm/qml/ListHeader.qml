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

    // The plain title is made here; the other headers are named by their files, so that their
    // types are compiled when their kind of list first shows, not with every list.
    Loader {
        id: loader
        x: Theme.listInset
        y: 14
        width: parent.width - 2 * Theme.listInset
        readonly property int kind: headerModel.header
        onKindChanged: show()
        Component.onCompleted: show()
        function show() {
            switch (kind) {
            case ListHeaderModel.Title:
                sourceComponent = titleHeader
                break
            case ListHeaderModel.Logbook:
                setSource("LogbookHeader.qml", {model: headerModel})
                break
            case ListHeaderModel.Trash:
                setSource("TrashHeader.qml", {model: headerModel})
                break
            case ListHeaderModel.Search:
                setSource("SearchHeader.qml", {scene: header.scene, model: headerModel})
                break
            case ListHeaderModel.Project:
                setSource("ProjectHeader.qml",
                          {scene: header.scene, projectId: Qt.binding(() => header.item.id)})
                break
            case ListHeaderModel.Area:
                setSource("AreaHeader.qml",
                          {scene: header.scene, areaId: Qt.binding(() => header.item.id)})
                break
            default:
                sourceComponent = null
            }
        }
    }

    // Qt 6.4's Loader cannot make a component bound to this file, so this component stays
    // unbound and reaches the file's ids through its context, which qmllint cannot follow.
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
    // qmllint enable unqualified
}
