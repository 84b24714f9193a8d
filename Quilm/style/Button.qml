import QtQuick
import QtQuick.Templates as T
import Quilm

// A push button: its title on a hairline frame. `highlighted` makes it the violet default
// button, `flat` drops the frame until the pointer is over it. `ControlTone.tone` colours the
// title: violet for the accent, coral for a destructive action (flat titles are violet too).
// An `icon.name` from the symbol set stands before the title. `ControlVariant.Link` draws it as
// a link: the violet title alone, without frame or padding, fading while pressed. Space, Return
// and Enter press it (app/ButtonKeys).
T.Button {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    padding: link ? 0 : Theme.spacingCompact
    horizontalPadding: link ? 0 : Theme.spacingLarge
    spacing: Theme.spacingCompact
    // A title in colour stands out a little in weight too.
    font: Theme.font(Theme.bodySize, tone !== ControlTone.Plain || flat || highlighted || link
                                     ? Theme.Medium : Theme.Regular)
    icon.width: 16
    icon.height: 16
    icon.color: contentColor

    readonly property int tone: control.ControlTone.tone
    readonly property bool link: control.ControlVariant.variant === ControlVariant.Link
    // The title's colour in the button's state.
    // (A disabled default button fades as a whole, its title stays on the violet.)
    readonly property color contentColor: highlighted ? Theme.onViolet
                                          : !enabled ? Theme.disabledText
                                          : tone === ControlTone.Destructive ? Theme.coral
                                          : tone === ControlTone.Accent || flat || link ? Theme.violet
                                          : Theme.text

    contentItem: SymbolLabel {
        control: control
        color: control.contentColor
        alignment: Qt.AlignCenter
        opacity: control.link && control.down ? 0.6 : 1
    }

    background: ControlBackground {
        control: control
        implicitWidth: control.link ? 0 : 84
        framed: !control.flat
        link: control.link
    }
}
