// The first screen: the shop's logo and name over the user ID and password.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    property alias firstOpen: login.firstOpen

    // Back on top, or in place of pages that held the focus: the focus returns to this page's
    // own field or button.
    StackView.onActivated: root.forceActiveFocus()
    background: Rectangle {
        color: Theme.page

        Rectangle {
            x: -width * 0.35
            y: -height * 0.45
            width: Math.max(root.width, root.height) * 0.7
            height: width
            radius: width / 2
            color: Theme.seedSoft
        }
        Rectangle {
            x: root.width - width * 0.6
            y: root.height - height * 0.55
            width: Math.max(root.width, root.height) * 0.45
            height: width
            radius: width / 2
            color: Theme.seedSoft
            opacity: 0.7
        }
    }

    LoginState {
        id: login
        userId: userField.text
        password: passwordField.text
        // A login clears the password; the field follows.
        onPasswordChanged: if (passwordField.text !== password) passwordField.text = password
    }

    // The first-open questions wait until the screen has been drawn once.
    Connections {
        target: root.Window.window
        enabled: target !== null
        function onFrameSwapped() { login.start(); }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(height, card.height + 48)
        boundsBehavior: Flickable.StopAtBounds

        FadeSlideIn {
            id: card
            anchors.centerIn: parent
            width: Math.min(420, root.width - 32)
            height: form.implicitHeight + 56

            Card {
                anchors.fill: parent

                ColumnLayout {
                    id: form
                    anchors.fill: parent
                    anchors.margins: 28
                    spacing: 4

                    Image {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredHeight: 84
                        Layout.preferredWidth: 84 * Math.max(1, sourceSize.width) / Math.max(1, sourceSize.height)
                        visible: login.logoSource !== ""
                        source: login.logoSource
                        fillMode: Image.PreserveAspectFit
                        smooth: true
                        mipmap: true
                    }
                    Rectangle {
                        Layout.alignment: Qt.AlignHCenter
                        visible: login.logoSource === ""
                        width: 72
                        height: 72
                        radius: 36
                        color: Theme.seedSoft

                        Icon {
                            anchors.centerIn: parent
                            name: "store"
                            size: 36
                            color: Theme.seed
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        Layout.topMargin: 10
                        horizontalAlignment: Text.AlignHCenter
                        text: login.shopName
                        elide: Text.ElideRight
                        font.family: Theme.font
                        font.pixelSize: Theme.brandSize
                        font.weight: Font.Bold
                        color: Theme.text
                    }
                    Text {
                        Layout.fillWidth: true
                        Layout.bottomMargin: 14
                        horizontalAlignment: Text.AlignHCenter
                        text: "BILLING  &  STOCK"
                        font.family: Theme.font
                        font.pixelSize: Theme.captionSize
                        font.weight: Font.DemiBold
                        font.letterSpacing: 2
                        color: Theme.seed
                    }
                    Field {
                        id: userField
                        Layout.fillWidth: true
                        label: "User ID"
                        Component.onCompleted: field.forceActiveFocus()
                        onAccepted: passwordField.field.forceActiveFocus()
                    }
                    Field {
                        id: passwordField
                        Layout.fillWidth: true
                        label: "Password"
                        obscured: true
                        onAccepted: login.login()
                    }
                    FormError {
                        text: login.error
                    }
                    PillButton {
                        Layout.fillWidth: true
                        implicitHeight: 48
                        text: "Login"
                        busy: login.busy
                        enabled: !login.busy
                        onClicked: login.login()
                    }
                    PillButton {
                        Layout.fillWidth: true
                        visible: login.fingerprintButton !== ""
                        enabled: !login.busy
                        tonal: true
                        text: login.fingerprintButton
                        onClicked: login.loginWithFingerprint()
                    }
                    FormLink {
                        Layout.alignment: Qt.AlignHCenter
                        enabled: !login.busy
                        text: "Forgot password?"
                        onClicked: login.forgotPassword()
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.topMargin: 6
                        Layout.bottomMargin: 10
                        visible: login.showNewDevice
                        height: 1
                        color: Theme.border
                    }
                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        visible: login.showNewDevice
                        text: "New device?"
                        font.family: Theme.font
                        font.pixelSize: Theme.smallSize
                        color: Theme.muted
                    }
                    PillButton {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 6
                        visible: login.showNewDevice
                        tonal: true
                        text: "Connect to the shop (sync)"
                        onClicked: login.connectToShop()
                    }
                }
            }
        }
    }
}
