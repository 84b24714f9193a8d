import QtQuick
import QtQuick.Controls
import Quilm

// A wrapping text field of the task editor (frameless, as the style's text areas are) that holds
// at most `maximum` characters (Limits) and moves on with Tab. `edited` reports each text that
// keeps to the limit.
TextArea {
    id: area
    required property int maximum
    signal edited(string text)

    onTextChanged: {
        // A text area has no validator: drop what was just typed or pasted past the limit,
        // which edits the text again and comes back here.
        const cut = Limits.cutStart(text, cursorPosition, maximum)
        if (cut >= 0 && cut < cursorPosition)
            remove(cut, cursorPosition)
        else
            edited(text)
    }
    // Tabbing in carries on after what is written, as in a text field.
    onActiveFocusChanged: {
        if (activeFocus && (focusReason === Qt.TabFocusReason || focusReason === Qt.BacktabFocusReason))
            cursorPosition = length
    }
    // Tab moves on, as in every other field, instead of typing a tab for ever.
    Keys.onTabPressed: moveFocus(true)
    Keys.onBacktabPressed: moveFocus(false)

    function moveFocus(forward) {
        const next = nextItemInFocusChain(forward)
        if (next)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }
}
