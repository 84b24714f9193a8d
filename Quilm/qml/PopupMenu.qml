import QtQuick
import QtQuick.Controls
import Quilm

// A menu of the sidebar or a header, drawn in the palette (menus are popups of their own and
// inherit nothing from the window).
Menu {
    id: menu
    topPadding: 4
    bottomPadding: 4
    background: Rectangle {
        implicitWidth: 220
        color: Theme.surface
        border.color: Theme.line
        radius: 6
    }
    delegate: PopupMenuItem {}
}
