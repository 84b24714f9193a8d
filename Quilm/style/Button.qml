import QtQuick
import QtQuick.Templates as T
import Quilm

// A push button: its title on a hairline frame. `highlighted` makes it the violet default
// button, `flat` drops the frame until the pointer is over it. An `icon.name` from the symbol
// set stands before the title.
T.Button {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    padding: Theme.spacingCompact
    horizontalPadding: Theme.spacingLarge
    spacing: Theme.spacingCompact
    font: Theme.font(Theme.bodySize, Theme.Regular)
    icon.width: 16
    icon.height: 16
    icon.color: contentColor

    // The title's colour in the button's state.
    readonly property color contentColor: !enabled ? Theme.disabledText
                                          : highlighted ? Theme.onViolet
                                          : flat ? Theme.violet : Theme.text

    contentItem: SymbolLabel {
        control: control
        color: control.contentColor
        alignment: Qt.AlignCenter
    }

    background: ControlBackground {
        control: control
        implicitWidth: 84
        framed: !control.flat
    }
}
