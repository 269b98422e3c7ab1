// "Your email": adds a recovery address, confirmed by a mailed 6-digit code.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    title: "Your email"
    // Back on top, or in place of pages that held the focus: the focus returns to this page's
    // own field or button.
    StackView.onActivated: root.forceActiveFocus()
    background: Rectangle { color: Theme.page }

    // Back is "Later": it leaves without saving, and the next login asks again.
    header: FormHeader {
        title: root.title
        onBack: recovery.later()
    }

    RecoveryEmailState {
        id: recovery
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
                            name: "mail"
                            size: 28
                            color: Theme.seed
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        Layout.topMargin: 6
                        text: recovery.heading
                        font.family: Theme.font
                        font.pixelSize: Theme.displaySize
                        font.weight: Font.Bold
                        color: Theme.text
                    }
                    Text {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        Layout.bottomMargin: 8
                        text: recovery.text
                        wrapMode: Text.WordWrap
                        lineHeight: 1.15
                        font.family: Theme.font
                        font.pixelSize: Theme.labelSize
                        color: Theme.muted
                    }
                    Field {
                        id: emailField
                        Layout.fillWidth: true
                        visible: !recovery.stepTwo
                        label: "Email"
                        field.inputMethodHints: Qt.ImhEmailCharactersOnly
                        Component.onCompleted: {
                            text = recovery.address;
                            field.forceActiveFocus();
                        }
                        onTextChanged: recovery.address = text
                        onAccepted: recovery.main()
                    }
                    Field {
                        id: codeField
                        Layout.fillWidth: true
                        visible: recovery.stepTwo
                        label: "6-digit code"
                        field.inputMethodHints: Qt.ImhDigitsOnly
                        field.maximumLength: 6
                        onVisibleChanged: if (visible) field.forceActiveFocus()
                        onTextChanged: recovery.code = text
                        onAccepted: recovery.main()
                    }
                    FormError {
                        text: recovery.error
                    }
                    PillButton {
                        Layout.fillWidth: true
                        implicitHeight: 48
                        text: recovery.mainButton
                        busy: recovery.busy
                        enabled: !recovery.busy
                        onClicked: recovery.main()
                    }
                    RowLayout {
                        Layout.fillWidth: true

                        FormLink {
                            visible: recovery.stepTwo
                            enabled: !recovery.busy
                            text: "Change email or send again"
                            onClicked: recovery.changeEmail()
                        }
                        Item { Layout.fillWidth: true }
                        FormLink {
                            enabled: !recovery.busy
                            quiet: true
                            text: "Later"
                            onClicked: recovery.later()
                        }
                    }
                }
            }
        }
    }
}
