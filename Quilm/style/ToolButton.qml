import QtQuick
import QtQuick.Templates as T
import Quilm

// A borderless button of a bar: a muted symbol (`icon.name`) and/or a title, a soft patch under
// the pointer, a darker one while pressed. Space, Return and Enter press it (app/ButtonKeys).
T.ToolButton {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    padding: Theme.spacingSmall
    spacing: Theme.spacingSmall
    font: Theme.font(Theme.bodySize, Theme.Regular)
    icon.width: 17
    icon.height: 17
    // Muted, unless `ControlTone.tone` gives the accent or the destructive colour.
    icon.color: !enabled ? Theme.disabledText
                : control.ControlTone.tone === ControlTone.Accent ? Theme.violet
                : control.ControlTone.tone === ControlTone.Destructive ? Theme.coral
                : Theme.muted

    contentItem: SymbolLabel {
        control: control
        color: control.icon.color
        alignment: Qt.AlignCenter
    }

    background: ControlBackground {
        control: control
        implicitWidth: Theme.controlHeight
        framed: false
    }
}
