import QtQuick
import QtQuick.Controls
import Quilm

// Placeholder until the sign-in form lands.
Rectangle {
    id: view
    objectName: "signInView"
    required property Session session
    color: Theme.paper

    Label {
        anchors.centerIn: parent
        text: "Sign in"
        color: Theme.text
    }
}
