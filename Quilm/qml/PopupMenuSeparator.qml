import QtQuick
import QtQuick.Controls
import Quilm

MenuSeparator {
    topPadding: 4
    bottomPadding: 4
    contentItem: Rectangle {
        implicitHeight: 1
        color: Theme.line
    }
}
