import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Quilm

// A modal dialog or sheet: the surface colour in a rounded hairline frame over a scrim, a bold
// title, and a footer of buttons at the trailing end (standardButtons or the dialog's own).
T.Dialog {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding,
                            implicitHeaderWidth,
                            implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))

    padding: Theme.spacingHuge
    font: Theme.defaultFont

    background: Rectangle {
        color: Theme.surface
        border.color: Theme.line
        radius: Theme.radiusLarge
    }

    header: Text {
        text: control.title
        visible: text !== ""
        wrapMode: Text.WordWrap
        font: Theme.font(Theme.headlineSize, Theme.Bold)
        color: Theme.text
        leftPadding: control.leftPadding
        rightPadding: control.rightPadding
        topPadding: control.topPadding
    }

    footer: DialogButtonBox {
        visible: count > 0
    }

    T.Overlay.modal: Rectangle {
        color: Theme.scrim
    }
    T.Overlay.modeless: Rectangle {
        color: "transparent"
    }
}
