import QtQuick
import QtQuick.Controls
import Quilm

// Resets a forgotten password in two steps, as a modal sheet of the window: a code by e-mail,
// then the code with a new password. openWith() starts each presentation afresh.
Sheet {
    id: sheet
    objectName: "forgotPasswordSheet"
    property Session session
    readonly property alias model: reset
    // The new password is saved (also when the sheet was closed while saving).
    signal passwordSaved()

    function openWith(email) {
        reset.open(email);
        open();
    }

    width: Math.max(380, Math.min(460, parent ? parent.width - 40 : 460))
    // As tall as its content, but never past the window: then the content scrolls.
    height: Math.min(Math.max(320, implicitHeight), parent ? parent.height - 24 : implicitHeight)

    ForgotPasswordViewModel {
        id: reset
        session: sheet.session
        onPasswordSaved: sheet.passwordSaved()
        onDismissRequested: sheet.close()
    }

    header: SheetHeader {
        title: qsTr("Reset password")
        buttonText: qsTr("Cancel")
        buttonName: "reset-cancel"
        onButtonClicked: sheet.close()
    }

    // The popup's one child, not its contentItem: a content item with ids inside could not be
    // made late.
    Flickable {
        id: scroller
        objectName: "reset-scroller"
        anchors.fill: parent
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        // Return is the sheet's default action, wherever the keyboard is inside it; the fields
        // pass it on after their own accepted signal.
        Keys.onReturnPressed: reset.submit()
        Keys.onEnterPressed: reset.submit()

        Column {
            id: column
            width: scroller.width
            padding: 24
            spacing: Theme.spacingXLarge
            readonly property real innerWidth: sheet.width - leftPadding - rightPadding

            Label {
                objectName: "reset-message"
                width: column.innerWidth
                wrapMode: Text.Wrap
                text: reset.message
                color: Theme.muted
            }

            Column {
                width: column.innerWidth
                spacing: Theme.spacingMedium

                QuilmField {
                    objectName: "reset-email"
                    visible: reset.step === ForgotPasswordViewModel.EmailStep
                    width: parent.width
                    placeholderText: qsTr("Email")
                    text: reset.email
                    onTextEdited: reset.email = text
                }

                QuilmField {
                    objectName: "reset-code"
                    visible: reset.step === ForgotPasswordViewModel.CodeStep
                    width: parent.width
                    placeholderText: qsTr("Code from the email")
                    text: reset.code
                    onTextEdited: reset.code = text
                }

                QuilmField {
                    objectName: "reset-password"
                    visible: reset.step === ForgotPasswordViewModel.CodeStep
                    width: parent.width
                    placeholderText: qsTr("New password, at least 8 characters")
                    echoMode: TextInput.Password
                    text: reset.password
                    onTextEdited: reset.password = text
                }
            }

            Label {
                objectName: "reset-problem"
                visible: reset.hasProblem
                width: column.innerWidth
                wrapMode: Text.Wrap
                text: reset.problem
                font: Theme.font(Theme.bodySize, Theme.Regular)
                color: Theme.coral
            }

            Button {
                id: submit
                objectName: "reset-submit"
                Accessible.name: text
                width: column.innerWidth
                // The sheet's one action, as large as the sign-in form's.
                topPadding: Theme.spacingLarge
                bottomPadding: Theme.spacingLarge
                text: reset.buttonTitle
                font: Theme.font(Theme.calloutSize, Theme.Medium)
                highlighted: true
                enabled: reset.canSubmit
                onClicked: reset.submit()
            }

            Label {
                objectName: "reset-footnote"
                visible: text !== ""
                width: column.innerWidth
                wrapMode: Text.Wrap
                text: reset.footnote
                font: Theme.font(Theme.footnoteSize, Theme.Regular)
                color: Theme.muted
            }
        }
    }
}
