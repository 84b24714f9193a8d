import QtQuick
import QtQuick.Controls
import Quilm

// The whole window while signed out: one form that signs in and, when the server knows no
// account for the e-mail, creates one. The state and rules live in SignInViewModel.
Rectangle {
    id: view
    objectName: "signInView"
    required property Session session
    readonly property alias model: form

    color: Theme.paper

    SignInViewModel {
        id: form
        session: view.session
        reduceMotion: Theme.reduceMotion
        onFocusRequested: field => (field === SignInViewModel.PasswordField ? passwordField
                                                                          : emailField).forceActiveFocus()
        onResettingChanged: if (resetting) resetSheet.get().openWith(form.email) // qmllint disable type
    }

    // Return submits when no field holds the focus.
    Keys.onReturnPressed: form.submit()
    Keys.onEnterPressed: form.submit()

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: Math.min(420, scroller.width)
            x: (scroller.width - width) / 2
            padding: 28
            spacing: 18

            readonly property real innerWidth: width - leftPadding - rightPadding

            FlowerRow {
                anchors.horizontalCenter: parent.horizontalCenter
                count: 3
                firstSeed: 0
                size: 14
                grows: true
            }

            Label {
                readonly property font titleFont: Theme.font(Theme.displaySize, Theme.Heavy)
                text: "Quilm"
                font.family: titleFont.family
                font.pixelSize: titleFont.pixelSize
                font.weight: titleFont.weight
                font.letterSpacing: -1
                color: Theme.text
            }

            Column {
                width: column.innerWidth
                spacing: Theme.spacingMedium

                QuilmField {
                    id: emailField
                    objectName: "email"
                    width: parent.width
                    placeholderText: qsTr("Email")
                    text: form.email
                    onTextEdited: form.email = text
                    Keys.onReturnPressed: form.emailReturnPressed()
                    Keys.onEnterPressed: form.emailReturnPressed()
                }

                QuilmField {
                    id: passwordField
                    objectName: "password"
                    width: parent.width
                    placeholderText: form.passwordPlaceholder
                    echoMode: TextInput.Password
                    text: form.password
                    onTextEdited: form.password = text
                    Keys.onReturnPressed: form.submit()
                    Keys.onEnterPressed: form.submit()
                }
            }

            Label {
                objectName: "no-account"
                Accessible.name: text
                visible: form.createMode
                width: column.innerWidth
                wrapMode: Text.Wrap
                text: form.noAccountText
                font: Theme.font(Theme.bodySize, Theme.Regular)
                color: Theme.text
            }

            Label {
                objectName: "sign-in-problem"
                Accessible.name: text
                visible: form.hasProblem
                width: column.innerWidth
                wrapMode: Text.Wrap
                text: form.problem
                font: Theme.font(Theme.bodySize, Theme.Regular)
                color: Theme.coral
            }

            SeedButton {
                objectName: "submit"
                width: column.innerWidth
                title: form.title
                phase: form.phase
                // qmllint disable type
                // (Qt 6.4's qmllint does not know qint64 properties; QML reads them as numbers.)
                flowerSeed: form.flowerSeed
                // qmllint enable type
                enabled: form.canSubmit
                onClicked: form.submit()
            }

            Label {
                objectName: "consent"
                visible: form.createMode
                width: column.innerWidth
                wrapMode: Text.Wrap
                readonly property string sentence: qsTr("By creating an account you agree to the %1 and %2.")
                textFormat: Text.StyledText
                text: sentence.arg("<a href=\"%1\">%2</a>".arg(AppLinks.terms).arg(qsTr("Terms")))
                              .arg("<a href=\"%1\">%2</a>".arg(AppLinks.privacy).arg(qsTr("Privacy Policy")))
                // A screen reader reads the words, not the markup.
                Accessible.name: sentence.arg(qsTr("Terms")).arg(qsTr("Privacy Policy"))
                font: Theme.font(Theme.footnoteSize, Theme.Regular)
                color: Theme.muted
                linkColor: Theme.violet
                onLinkActivated: link => AppLinks.open(link)
                HoverHandler {
                    cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
            }

            Button {
                objectName: "different-email"
                Accessible.name: text
                ControlVariant.variant: ControlVariant.Link
                visible: form.createMode
                text: qsTr("Use a different email")
                onClicked: form.useDifferentEmail()
            }

            Button {
                objectName: "forgot-password"
                Accessible.name: text
                ControlVariant.variant: ControlVariant.Link
                visible: !form.createMode
                text: qsTr("Forgot password?")
                onClicked: form.resetting = true
            }

            Label {
                objectName: "sign-in-notice"
                Accessible.name: text
                visible: form.hasNotice
                width: column.innerWidth
                wrapMode: Text.Wrap
                text: form.notice
                font: Theme.font(Theme.bodySize, Theme.Regular)
                color: Theme.muted
            }
        }
    }

    // By its file: compiled and made when first asked for.
    LazyPopup {
        id: resetSheet
        host: view
        source: "ForgotPasswordSheet.qml"
        properties: ({session: view.session})
    }
    Connections {
        target: resetSheet.made
        function onPasswordSaved() { form.passwordSaved() }
        function onClosed() { form.resetting = false }
    }
}
