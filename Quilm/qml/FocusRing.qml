import QtQuick
import Quilm

// The keyboard focus ring: a violet stroke just outside an item, shown while the item has the
// keyboard after Tab, arrows or a shortcut (not after a click). The QuilmStyle controls draw it
// themselves; an item of our own that takes the keyboard (a list row, a check circle) puts one
// inside itself, where it rings the item it is placed in:
//
//   FocusRing {}                          // while parent.visualFocus (a control of our own)
//   FocusRing { shown: row.activeFocus && row.keyboardFocus; radius: Theme.radius + Theme.focusRingGap }
Rectangle {
    // The control whose visual focus shows the ring: the item it is placed in unless named. Any
    // item with a `visualFocus`: a Control, or an item of ours that declares one.
    property var control: parent
    // Whether the ring shows; by default while the control has visual (keyboard) focus.
    property bool shown: control !== null && control.visualFocus === true

    // No size while hidden: a hidden rectangle is still drawn again whenever its control's size
    // changes, as a list row's does when it is given another task.
    x: -Theme.focusRingGap
    y: -Theme.focusRingGap
    width: shown && parent ? parent.width + 2 * Theme.focusRingGap : 0
    height: shown && parent ? parent.height + 2 * Theme.focusRingGap : 0
    // Round for small round controls; pass the control's radius plus the gap for others.
    radius: Math.min(width, height) / 2
    color: "transparent"
    border.color: Theme.focusRing
    border.width: Theme.focusRingWidth
    visible: shown
    Accessible.ignored: true
}
