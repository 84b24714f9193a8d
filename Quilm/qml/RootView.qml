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
    readonly property Scene scene: d.main ? d.main.scene : null
    // How long a view that gave way lives on hidden.
    property int retiredLifetime: 5000

    QtObject {
        id: d
        property Item view: null
        property MainView main: null
        property bool signedIn: false
        // Hidden views waiting for their turn to be destroyed, oldest first, each with the
        // time it gave way.
        property var retired: []
        // The sign-in form's component, compiled when the form first shows: a window restoring
        // a stored sign-in never compiles it. (By its file: naming its type here would compile
        // it with this file. The main content is compiled with the window: made from its file
        // while the window is being made, it took longer than compiled ahead.)
        property Component signIn: null
    }

    function makeSignIn() {
        if (!d.signIn)
            d.signIn = Qt.createComponent("SignInView.qml", Component.PreferSynchronous, root)
        if (d.signIn.status !== Component.Ready) {
            console.warn(d.signIn.errorString())
            return null
        }
        const view = d.signIn.createObject(root, {session: root.session, width: root.width,
                                                  height: root.height})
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
            ? mainComponent.createObject(root, {store: root.session.store, session: root.session})
            : makeSignIn()
        d.main = signedIn ? d.view as MainView : null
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

    Component {
        id: mainComponent
        MainView {
            anchors.fill: parent
        }
    }
}
