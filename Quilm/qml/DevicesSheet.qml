pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Quilm

// The devices and API tokens of the account, as a modal sheet of the window; open() it. Each
// opening lists them afresh; every row but this device's can be revoked.
Sheet {
    id: sheet
    objectName: "devicesSheet"
    required property Session session
    readonly property alias model: devices

    width: Math.max(420, Math.min(520, parent ? parent.width - 40 : 520))
    // As tall as the list, within the window.
    height: Math.max(360, Math.min(listHeight + 48, parent ? parent.height - 40 : 560))
    property real listHeight: 0
    onAboutToShow: devices.open()

    DevicesViewModel {
        id: devices
        session: sheet.session
    }

    header: SheetHeader {
        title: qsTr("Devices")
        buttonText: qsTr("Done")
        buttonName: "devices-done"
        onButtonClicked: sheet.close()
    }

    component Section: Column {
        id: section
        property string title
        property string footer
        property string actionTitle
        property var rows: []

        visible: rows.length > 0
        spacing: Theme.spacingCompact

        Label {
            leftPadding: Theme.spacingLarge
            text: section.title
            font: Theme.font(Theme.footnoteSize, Theme.Medium)
            color: Theme.muted
        }

        Rectangle {
            width: section.width
            height: rowColumn.height
            radius: Theme.radiusLarge
            color: Theme.surface
            border.color: Theme.line

            Column {
                id: rowColumn
                width: parent.width

                Repeater {
                    model: section.rows
                    Item {
                        id: row
                        required property var modelData
                        required property int index
                        objectName: "device-" + modelData.id
                        width: rowColumn.width
                        height: Math.max(texts.implicitHeight, revoke.implicitHeight) + 16

                        Rectangle {
                            visible: row.index > 0
                            x: 12
                            width: parent.width - 12
                            height: 1
                            color: Theme.line
                        }

                        Column {
                            id: texts
                            anchors.left: parent.left
                            anchors.leftMargin: Theme.spacingLarge
                            anchors.right: revoke.visible ? revoke.left : parent.right
                            anchors.rightMargin: Theme.spacingLarge
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: Theme.spacingTiny

                            Label {
                                objectName: "device-name"
                                width: parent.width
                                elide: Text.ElideRight
                                text: row.modelData.name
                                color: Theme.text
                            }
                            Label {
                                width: parent.width
                                elide: Text.ElideRight
                                text: row.modelData.lastUsed
                                font: Theme.font(Theme.footnoteSize, Theme.Regular)
                                color: Theme.muted
                            }
                        }

                        Button {
                            id: revoke
                            objectName: "revoke-" + row.modelData.id
                            Accessible.name: section.actionTitle
                            visible: !row.modelData.current
                            anchors.right: parent.right
                            anchors.rightMargin: Theme.spacing
                            anchors.verticalCenter: parent.verticalCenter
                            flat: true
                            text: section.actionTitle
                            ControlTone.tone: ControlTone.Destructive
                            onClicked: devices.revoke(row.modelData.id)
                        }
                    }
                }
            }
        }

        Label {
            width: section.width
            leftPadding: Theme.spacingLarge
            rightPadding: Theme.spacingLarge
            wrapMode: Text.Wrap
            text: section.footer
            font: Theme.font(Theme.footnoteSize, Theme.Regular)
            color: Theme.muted
        }
    }

    // The popup's one child, not its contentItem: a content item with ids inside could not be
    // made late.
    Item {
        anchors.fill: parent
        BusyIndicator {
            objectName: "devices-spinner"
            anchors.centerIn: parent
            running: devices.busy
            visible: devices.busy
            palette.dark: Theme.muted
        }

        Flickable {
            id: scroller
            anchors.fill: parent
            contentWidth: width
            contentHeight: list.height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: list
                width: scroller.width
                onHeightChanged: sheet.listHeight = height
                padding: Theme.spacingHuge
                spacing: Theme.spacingHuge
                readonly property real innerWidth: width - leftPadding - rightPadding

                Label {
                    objectName: "devices-problem"
                    visible: devices.hasProblem
                    width: list.innerWidth
                    wrapMode: Text.Wrap
                    text: devices.problem
                    color: Theme.coral
                }

                Section {
                    objectName: "devices-section"
                    width: list.innerWidth
                    title: qsTr("Devices")
                    footer: qsTr("A device is signed out after 60 days without use.")
                    actionTitle: qsTr("Sign Out")
                    rows: devices.devices
                }

                Section {
                    objectName: "api-tokens-section"
                    width: list.innerWidth
                    title: qsTr("API tokens")
                    footer: qsTr("Made for agents and scripts. They do not expire.")
                    actionTitle: qsTr("Revoke")
                    rows: devices.apiTokens
                }
            }
        }
    }
}
