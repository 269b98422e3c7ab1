// The lock screen over everything after the program was left alone too long.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    // Back on top, or in place of pages that held the focus: the focus returns to this page's
    // own field or button.
    StackView.onActivated: root.forceActiveFocus()
    background: Rectangle { color: Theme.page }

    LockState {
        id: lock
        password: passwordField.text
    }

    Card {
        anchors.centerIn: parent
        width: Math.min(400, root.width - 32)
        height: column.implicitHeight + 56

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 28
            spacing: 6

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: 72
                height: 72
                radius: 36
                color: Theme.seedSoft

                Icon {
                    anchors.centerIn: parent
                    name: "lock"
                    size: 34
                    color: Theme.seed
                }
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                text: "Locked"
                font.family: Theme.font
                font.pixelSize: Theme.brandSize
                font.weight: Font.Bold
                color: Theme.text
            }
            Text {
                Layout.fillWidth: true
                Layout.bottomMargin: 8
                horizontalAlignment: Text.AlignHCenter
                text: lock.loggedInAs
                elide: Text.ElideRight
                font.family: Theme.font
                font.pixelSize: Theme.labelSize
                color: Theme.muted
            }
            Field {
                id: passwordField
                Layout.fillWidth: true
                label: "Password"
                obscured: true
                Component.onCompleted: if (!lock.fingerprintAvailable) field.forceActiveFocus()
                onAccepted: lock.open()
            }
            FormError {
                text: lock.error
            }
            PillButton {
                Layout.fillWidth: true
                implicitHeight: 48
                text: "Open"
                busy: lock.busy
                enabled: !lock.busy
                onClicked: lock.open()
            }
            PillButton {
                Layout.fillWidth: true
                visible: lock.fingerprintAvailable
                tonal: true
                text: "Use fingerprint"
                onClicked: lock.useFingerprint()
            }
            FormLink {
                Layout.alignment: Qt.AlignHCenter
                text: "Log out and use another user"
                onClicked: lock.logOut()
            }
        }
    }
}
