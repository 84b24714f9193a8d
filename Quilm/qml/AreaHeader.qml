pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quilm

// An area's editable name and the buttons of its active projects. The name goes to the store on
// submit and when the header goes away, never per keystroke.
ColumnLayout {
    id: area
    required property Scene scene
    required property string areaId
    objectName: "areaHeader"
    spacing: Theme.spacingMedium

    AreaHeaderModel {
        id: areaModel
        store: area.scene.store
        state: area.scene.state
        recordID: area.areaId
    }

    RowLayout {
        spacing: Theme.spacingMedium
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacingCompact
        Symbol {
            Accessible.ignored: true
            name: "square.grid.2x2"
            color: Theme.violet
            size: 22
        }
        HeaderNameField {
            objectName: "areaNameField"
            Accessible.name: "Area name"
            Layout.fillWidth: true
            placeholderText: "Area name"
            text: areaModel.title
            onTextEdited: areaModel.title = text
            onAccepted: areaModel.commit()
        }
    }

    Column {
        Layout.fillWidth: true
        Layout.bottomMargin: Theme.spacingCompact
        spacing: Theme.spacingTiny
        Repeater {
            model: ProjectButtonsModel {
                store: area.scene.store
                areaId: area.areaId
            }
            ProjectButton {
                onClicked: area.scene.state.showProject(projectId)
            }
        }
    }
}
