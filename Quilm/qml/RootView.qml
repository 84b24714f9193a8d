import QtQuick
import Quilm

// The content of a window: the main window while signed in, the sign-in form otherwise. Each
// switch builds the content afresh, so a window that signs out and in again starts at Today.
Item {
    id: root
    required property Session session

    Loader {
        anchors.fill: parent
        sourceComponent: root.session.signedIn ? mainComponent : signInComponent
    }

    Component {
        id: mainComponent
        MainView {
            store: root.session.store
            session: root.session
        }
    }

    Component {
        id: signInComponent
        SignInView {
            session: root.session
        }
    }
}
