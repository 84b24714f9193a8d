import QtQuick
import QtQuick.Templates as T
import Quilm

// A check box: a rounded square that fills violet with a check mark while checked, a dash while
// partly checked; the focus ring around the square.
T.CheckBox {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)

    padding: Theme.spacingSmall
    spacing: Theme.spacing
    font: Theme.font(Theme.bodySize, Theme.Regular)

    indicator: Rectangle {
        implicitWidth: 16
        implicitHeight: 16
        x: control.text ? control.leftPadding
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: Theme.radiusSmall
        opacity: control.enabled ? 1 : 0.5
        color: control.checkState !== Qt.Unchecked ? Theme.violet
               : control.down ? Theme.pressed : Theme.surface
        border.width: control.checkState !== Qt.Unchecked ? 0 : 1
        border.color: control.hovered ? Theme.muted : Theme.line

        Symbol {
            anchors.centerIn: parent
            visible: control.checkState === Qt.Checked
            name: "checkmark"
            size: 12
            color: Theme.onViolet
        }
        Rectangle {
            anchors.centerIn: parent
            width: 8
            height: 2
            color: Theme.onViolet
            visible: control.checkState === Qt.PartiallyChecked
        }
        FocusRing {
            control: control
            radius: Theme.radiusSmall + Theme.focusRingGap
        }
    }

    contentItem: Text {
        leftPadding: control.indicator ? control.indicator.width + control.spacing : 0
        text: control.text
        font: control.font
        color: control.enabled ? Theme.text : Theme.disabledText
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
}
