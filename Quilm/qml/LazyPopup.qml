import QtQml
import QtQuick
import QtQuick.Templates as T

// A menu or dialog made the first time it is asked for, then kept: most windows never open most
// of their popups, so they cost nothing at start.
//
//   LazyPopup { id: menu; host: someItem; Menu { ... } }
//   onClicked: menu.get().popup()
//
// A popup of a file of its own can be named by its file instead, so that its type is compiled
// only when it is first asked for, not with the file that declares it:
//
//   LazyPopup { host: someItem; source: "ConfirmDialog.qml"; properties: ({title: "…"}) }
QtObject {
    id: lazy
    default property Component component
    // The popup's file, relative to this one, when there is no component.
    property string source
    // Its initial properties; Qt.binding() for one that follows a value.
    property var properties: ({})
    // The item the popup belongs to, as if it were declared inside it.
    required property Item host
    // The popup once made; null before.
    // (The template type: the style's Popup is one kind of popup, not the base of all of them.)
    property T.Popup made: null

    function get() {
        if (!made) {
            made = lazy.component ? lazy.component.createObject(host)
                                  : Qt.createComponent(lazy.source).createObject(host, lazy.properties)
        }
        return made
    }
}
