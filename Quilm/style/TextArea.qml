import QtQuick
import QtQuick.Templates as T
import Quilm

// A wrapping text field. It has no frame of its own: the text areas of the app sit in a header
// or an editor card that frames them. Text selects in violet.
T.TextArea {
    id: control

    implicitWidth: Math.max(contentWidth + leftPadding + rightPadding,
                            implicitBackgroundWidth + leftInset + rightInset,
                            placeholder.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(contentHeight + topPadding + bottomPadding,
                             implicitBackgroundHeight + topInset + bottomInset,
                             placeholder.implicitHeight + topPadding + bottomPadding)

    padding: 0
    color: enabled ? Theme.text : Theme.disabledText
    selectionColor: Theme.selection
    selectedTextColor: Theme.selectedText
    placeholderTextColor: Theme.faintText
    wrapMode: TextEdit.Wrap
    selectByMouse: true

    Text {
        id: placeholder
        x: control.leftPadding
        y: control.topPadding
        width: control.width - (control.leftPadding + control.rightPadding)
        height: control.height - (control.topPadding + control.bottomPadding)
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        visible: !control.length && !control.preeditText
                 && (!control.activeFocus || control.horizontalAlignment !== Qt.AlignHCenter)
        elide: Text.ElideRight
        renderType: control.renderType
        Accessible.ignored: true
    }
}
