// "Forgot password": a code mailed to the user's saved address, then a new password.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    // The user ID typed on the login screen.
    property string userId: ""

    title: "Forgot password"
    // Back on top, or in place of pages that held the focus: the focus returns to this page's
    // own field or button.
    StackView.onActivated: root.forceActiveFocus()
    background: Rectangle { color: Theme.page }

    header: FormHeader {
        title: root.title
        onBack: Shell.close()
    }

    ForgotPasswordState {
        id: forgot
        newPassword: passwordField.text
        newPasswordAgain: againField.text
        onCodeChanged: if (codeField.text !== code) codeField.text = code
    }

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(height, card.height + 48)
        boundsBehavior: Flickable.StopAtBounds

        FadeSlideIn {
            id: card
            anchors.horizontalCenter: parent.horizontalCenter
            y: 24
            width: Math.min(460, root.width - 32)
            height: form.implicitHeight + 56

            Card {
                anchors.fill: parent

                ColumnLayout {
                    id: form
                    anchors.fill: parent
                    anchors.margins: 28
                    spacing: 8

                    // The badge and the words above the fields are centred, as on the login and
                    // lock cards.
                    Rectangle {
                        Layout.alignment: Qt.AlignHCenter
                        width: 56
                        height: 56
                        radius: 28
                        color: Theme.seedSoft

                        Icon {
                            anchors.centerIn: parent
                            name: "lock"
                            size: 28
                            color: Theme.seed
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        Layout.topMargin: 6
                        Layout.bottomMargin: 8
                        text: forgot.text
                        wrapMode: Text.WordWrap
                        lineHeight: 1.15
                        font.family: Theme.font
                        font.pixelSize: Theme.bodySize
                        color: Theme.text
                    }
                    Field {
                        id: userField
                        Layout.fillWidth: true
                        visible: !forgot.stepTwo
                        label: "User ID"
                        Component.onCompleted: {
                            forgot.begin(root.userId);
                            text = forgot.userId;
                            field.forceActiveFocus();
                        }
                        onTextChanged: forgot.userId = text
                        onAccepted: forgot.main()
                    }
                    Field {
                        id: codeField
                        Layout.fillWidth: true
                        visible: forgot.stepTwo
                        label: "6-digit code"
                        field.inputMethodHints: Qt.ImhDigitsOnly
                        field.maximumLength: 6
                        onVisibleChanged: if (visible) field.forceActiveFocus()
                        onTextChanged: forgot.code = text
                        onAccepted: passwordField.field.forceActiveFocus()
                    }
                    Field {
                        id: passwordField
                        Layout.fillWidth: true
                        visible: forgot.stepTwo
                        label: "New password (6 or more characters)"
                        obscured: true
                        onAccepted: againField.field.forceActiveFocus()
                    }
                    Field {
                        id: againField
                        Layout.fillWidth: true
                        visible: forgot.stepTwo
                        label: "New password again"
                        obscured: true
                        onAccepted: forgot.main()
                    }
                    // Room for the long "no email is saved" answer, so Send code stays put.
                    FormError {
                        lines: 2
                        text: forgot.error
                    }
                    PillButton {
                        Layout.fillWidth: true
                        implicitHeight: 48
                        text: forgot.mainButton
                        busy: forgot.busy
                        enabled: !forgot.busy
                        onClicked: forgot.main()
                    }
                    FormLink {
                        Layout.alignment: Qt.AlignHCenter
                        visible: forgot.stepTwo
                        enabled: !forgot.busy
                        text: "Send the code again"
                        onClicked: forgot.sendAgain()
                    }
                }
            }
        }
    }
}
