pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quilm

// A month of days to pick one from, in the locale's week, with "Set When" or "Set Deadline".
Popup {
    id: picker
    property string title: qsTr("When")
    // The day the picker starts at, from a QDate: the start of that day in UTC, so it is read
    // in UTC (in local time it is the day before west of UTC).
    property date day
    // The chosen day as the grid's numbers (month from 0). Days stay plain numbers here: the
    // grid's dates are UTC midnights too.
    property int chosenYear: 2000
    property int chosenMonth: 0
    property int chosenDay: 1
    // The chosen day at local noon, which every zone has on every day; C++ takes its local date.
    signal picked(date day)
    // Kept inside the window, shifted up when the row sits low.
    margins: Theme.spacingLarge
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

    // Whether the keyboard has moved the chosen day since the picker opened: the ring shows then.
    property bool keyed: false
    property int shownMonth: 0
    property int shownYear: 2000
    onAboutToShow: {
        keyed = false
        const valid = !isNaN(day.getTime())
        const now = new Date()
        chosenYear = valid ? day.getUTCFullYear() : now.getFullYear()
        chosenMonth = valid ? day.getUTCMonth() : now.getMonth()
        chosenDay = valid ? day.getUTCDate() : now.getDate()
        shownYear = chosenYear
        shownMonth = chosenMonth
    }
    // A day the keyboard moved to, as [year, month from 0, day]; its month comes into view.
    function choose(day) {
        keyed = true
        chosenYear = day[0]
        chosenMonth = day[1]
        chosenDay = day[2]
        shownYear = chosenYear
        shownMonth = chosenMonth
    }
    function pickChosen() {
        picked(new Date(chosenYear, chosenMonth, chosenDay, 12))
    }
    function showMonth(step) {
        const first = new Date(shownYear, shownMonth + step, 1)
        shownMonth = first.getMonth()
        shownYear = first.getFullYear()
    }

    component MonthButton: ToolButton {
        // The arrows' glyphs say nothing when read out.
        property string spokenName
        Accessible.name: spokenName
        font: Theme.font(Theme.title2Size, Theme.Medium)
        ControlTone.tone: ControlTone.Accent
    }

    // The popup's one child, not its contentItem: a content item with ids inside could not be
    // made late.
    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spacingLarge
        RowLayout {
            Layout.fillWidth: true
            MonthButton {
                objectName: "previousMonth"
                spokenName: qsTr("Previous Month")
                text: "‹"
                onClicked: picker.showMonth(-1)
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: new Date(picker.shownYear, picker.shownMonth, 1).toLocaleDateString(Qt.locale(), "MMMM yyyy")
                font: Theme.font(Theme.calloutSize, Theme.Bold)
                color: Theme.text
            }
            MonthButton {
                objectName: "nextMonth"
                spokenName: qsTr("Next Month")
                text: "›"
                onClicked: picker.showMonth(1)
            }
        }
        DayOfWeekRow {
            Layout.fillWidth: true
            delegate: Label {
                required property string shortName
                text: shortName
                horizontalAlignment: Text.AlignHCenter
                font: Theme.font(Theme.captionSize, Theme.Medium)
                color: Theme.muted
            }
        }
        MonthGrid {
            id: grid
            objectName: "dayPickerGrid"
            Layout.fillWidth: true
            month: picker.shownMonth
            year: picker.shownYear
            // The keyboard chooses here: arrows, Page Up/Down and Home/End move the chosen day,
            // Return sets it. The popup hands the grid the keyboard when it opens.
            focus: true
            activeFocusOnTab: true
            Accessible.role: Accessible.Table
            Accessible.name: DayKeys.spoken(picker.chosenYear, picker.chosenMonth, picker.chosenDay)
            Keys.onPressed: (event) => {
                const to = DayKeys.step(picker.chosenYear, picker.chosenMonth, picker.chosenDay,
                                        event.key, event.modifiers)
                if (to.length === 3) {
                    picker.choose(to)
                    event.accepted = true
                } else if (DayKeys.sets(event.key, event.modifiers)) {
                    picker.pickChosen()
                    event.accepted = true
                }
            }
            delegate: Item {
                id: cell
                required property var model
                readonly property bool isChosen: model.day === picker.chosenDay
                                                 && model.month === picker.chosenMonth
                                                 && model.year === picker.chosenYear
                objectName: "day-" + model.year + "-" + (model.month + 1) + "-" + model.day
                implicitWidth: 32
                implicitHeight: 26
                opacity: model.month === grid.month ? 1 : 0.35
                Rectangle {
                    anchors.centerIn: parent
                    width: 26
                    height: 26
                    radius: 13
                    color: cell.isChosen ? Theme.violet : "transparent"
                    FocusRing { shown: cell.isChosen && grid.activeFocus && picker.keyed }
                }
                Label {
                    anchors.centerIn: parent
                    text: cell.model.day
                    color: cell.isChosen ? Theme.onViolet : (cell.model.today ? Theme.violet : Theme.text)
                    font: Theme.font(Theme.bodySize, cell.model.today ? Theme.Bold : Theme.Regular)
                }
                // The cell's own numbers, not the grid's clicked date (see `chosen`).
                TapHandler {
                    onTapped: {
                        picker.chosenYear = cell.model.year
                        picker.chosenMonth = cell.model.month
                        picker.chosenDay = cell.model.day
                    }
                }
            }
        }
        Button {
            id: setButton
            objectName: "dayPickerSet"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Set %1").arg(picker.title)
            Accessible.name: text
            highlighted: true
            onClicked: picker.pickChosen()
        }
    }
}
