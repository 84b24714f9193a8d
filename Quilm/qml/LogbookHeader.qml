import QtQuick
import QtQuick.Controls
import Quilm

// The Logbook's title, and while something bloomed this week its count and up to seven flowers.
Column {
    id: logbook
    required property ListHeaderModel model
    objectName: "logbookHeader"
    spacing: Theme.spacingCompact

    HeaderTitle {
        title: logbook.model.title
        symbol: logbook.model.symbol
        tint: Theme.color(logbook.model.tint)
    }
    Row {
        visible: logbook.model.bloomed >= 1
        spacing: Theme.spacingMedium
        // Monospaced digits: the count does not jostle the flowers as it changes.
        TabularText {
            id: bloomedLabel
            objectName: "bloomedText"
            anchors.bottom: parent.bottom
            text: logbook.model.bloomedText
            font: Theme.font(Theme.footnoteSize, Theme.Medium)
            color: Theme.muted
        }
        FlowerRow {
            objectName: "bloomedFlowers"
            anchors.bottom: bloomedLabel.baseline
            count: logbook.model.flowerCount
            firstSeed: 0
            size: 9
            grows: false
        }
    }
}
