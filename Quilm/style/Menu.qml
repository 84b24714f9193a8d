import QtQuick
import QtQuick.Templates as T
import Quilm

// A menu (menu bar, context and button menus): surface colour, hairline frame, rounded. Its
// entries are MenuItem and MenuSeparator; a submenu's entry is named after its menu
// ("<menu objectName>Item"), so tests and tools find it.
T.Menu {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)

    margins: 0
    overlap: 1
    padding: Theme.spacingSmall
    font: Theme.font(Theme.bodySize, Theme.Regular)
    // From the keyboard a menu starts on its first entry, so Return picks it at once.
    onOpened: MenuOpening.opened(control)

    delegate: MenuItem {
        objectName: subMenu && subMenu.objectName !== "" ? subMenu.objectName + "Item" : ""
    }

    contentItem: ListView {
        implicitHeight: contentHeight
        model: control.contentModel
        interactive: Window.window
                     ? contentHeight + control.topPadding + control.bottomPadding > Window.window.height
                     : false
        clip: true
        currentIndex: control.currentIndex
    }

    background: Rectangle {
        implicitWidth: 220
        implicitHeight: Theme.controlHeight
        color: Theme.surface
        border.color: Theme.line
        radius: Theme.radius
    }

    T.Overlay.modal: Rectangle {
        color: Theme.scrim
    }
}
