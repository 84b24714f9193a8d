import QtQuick
import Quilm

// The content of a window: the main window while signed in, the sign-in form otherwise. Each
// switch builds the content afresh, so a window that signs out and in again starts at Today.
//
// A view that gives way is hidden at once but destroyed only some seconds later. A screen
// reader's requests reach Qt's AT-SPI bridge queued, and Qt 6.4 crashes answering one for an
// item that was deleted in the meantime; a hidden view has left the accessible tree, so by the
// time it goes no request names its items any more.
Item {
    id: root
    required property Session session
    // The main content's scene while it shows, null while the sign-in form does: what the menu
    // commands act on. A view that gave way lives on hidden for a while but is no longer asked.
    // (qmllint sees the view only as an item.)
    readonly property Scene scene: d.main ? d.main.scene : null // qmllint disable type
    // How long a view that gave way lives on hidden.
    property int retiredLifetime: 5000

    QtObject {
        id: d
        property Item view: null
        property Item main: null
        property bool signedIn: false
        // Hidden views waiting for their turn to be destroyed, oldest first, each with the
        // time it gave way.
        property var retired: []
        // Each view's component, compiled when the view is first shown: a window restoring a
        // stored sign-in never compiles the sign-in form, a signed-out one not the main content
        // until it signs in. (By file name: naming the types here would compile them with this
        // file.)
        property var components: ({})
    }

    // A view filling the root, made at its size.
    function make(file, properties) {
        let component = d.components[file]
        if (!component) {
            component = Qt.createComponent(file)
            d.components[file] = component
        }
        if (component.status !== Component.Ready) {
            console.warn(component.errorString())
            return null
        }
        properties.width = root.width
        properties.height = root.height
        const view = component.createObject(root, properties)
        view.anchors.fill = root
        return view
    }

    function show() {
        // While a stored sign-in is restored the main content is made ahead, without a store;
        // the window shows once the store is in.
        const signedIn = root.session.signedIn || root.session.restoring
        if (d.view && d.signedIn === signedIn) {
            // Another account's store in place of the one shown: the main window stays.
            if (signedIn)
                d.view.store = root.session.store
            return
        }
        const previous = d.view
        d.signedIn = signedIn
        d.view = signedIn
            ? make("MainView.qml", {store: root.session.store, session: root.session})
            : make("SignInView.qml", {session: root.session})
        d.main = signedIn ? d.view : null
        if (previous)
            retire(previous)
    }

    function retire(view) {
        // Out of the window's item tree: neither drawn, nor read, nor focused any more.
        view.visible = false
        view.enabled = false
        view.parent = null
        d.retired.push({view: view, since: Date.now()})
        reaper.restart()
    }

    Connections {
        target: root.session
        function onStoreChanged() { root.show() }
    }
    Component.onCompleted: show()
    Component.onDestruction: {
        for (const entry of d.retired)
            entry.view.destroy()
        d.retired = []
    }

    Timer {
        id: reaper
        interval: root.retiredLifetime
        onTriggered: {
            const now = Date.now()
            while (d.retired.length > 0 && now - d.retired[0].since >= root.retiredLifetime)
                d.retired.shift().view.destroy()
            if (d.retired.length > 0)
                reaper.restart()
        }
    }
}
