import QtQml
import QtQuick
import QtQuick.Templates as T

// A menu or dialog made the first time it is asked for, then kept: most windows never open most
// of their popups, so they cost nothing at start.
//
//   LazyPopup { id: menu; host: someItem; Menu { ... } }
//   onClicked: menu.get().popup()
QtObject {
    default property Component component
    // The item the popup belongs to, as if it were declared inside it.
    required property Item host
    // The popup once made; null before.
    // (The template type: the style's Popup is one kind of popup, not the base of all of them.)
    property T.Popup made: null

    function get() {
        if (!made)
            made = component.createObject(host)
        return made
    }
}
