// "Sync": on a device that has joined, how sync is doing with "Sync now" and turning it off;
// otherwise the shop's sync password and "Connect this device".
import QtQuick
import QtQuick.Layouts
import Zelmar

AdminPage {
    id: root

    title: "Sync"
    busy: sync.busy

    SyncState {
        id: sync
        onConnected: {
            password.text = "";
            setupToken.text = "";
        }
    }

    Card {
        Layout.fillWidth: true
        visible: sync.on
        implicitHeight: statusRow.implicitHeight + 32

        RowLayout {
            id: statusRow
            anchors.fill: parent
            anchors.margins: 16
            spacing: 16

            Icon {
                Layout.alignment: Qt.AlignTop
                name: sync.statusOk ? "cloud-ok" : "cloud-off"
                size: 36
                color: sync.statusOk ? Theme.seed : Theme.warn
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4

                TitleText {
                    Layout.fillWidth: true
                    text: sync.statusTitle
                    wrapMode: Text.WordWrap
                    elide: Text.ElideNone
                }
                CaptionText {
                    Layout.fillWidth: true
                    text: sync.details
                    wrapMode: Text.WordWrap
                    elide: Text.ElideNone
                }
            }
        }
    }
    Flow {
        Layout.fillWidth: true
        Layout.topMargin: 10
        visible: sync.on
        spacing: 10

        PillButton {
            text: "Sync now"
            onClicked: sync.syncNow()
        }
        PillButton {
            tonal: true
            text: "Turn off sync on this device"
            onClicked: sync.turnOff()
        }
    }
    CaptionText {
        Layout.fillWidth: true
        Layout.topMargin: 10
        visible: sync.on
        text: "Every change on this device is saved here first and then sent to all other connected devices. Without internet you can keep working; changes are sent when the internet is back."
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
    }

    HeadingText {
        Layout.fillWidth: true
        visible: !sync.on
        text: "Connect this device"
        font.pixelSize: Theme.titleSize
    }
    BodyText {
        Layout.fillWidth: true
        visible: !sync.on
        text: "With sync on, every phone and computer of the shop shows the same stock, bills and users. Data is still saved on each device, so the app keeps working without internet."
        wrapMode: Text.WordWrap
        color: Theme.muted
    }
    Field {
        id: password
        Layout.fillWidth: true
        Layout.topMargin: 8
        visible: !sync.on
        label: "Shop sync password"
        obscured: true
        onAccepted: sync.connectDevice(password.text, setupToken.text)
    }
    Field {
        id: setupToken
        Layout.fillWidth: true
        visible: !sync.on
        label: "Setup token (if your sync service gave you one)"
        hint: "Only to start sync for a new shop; leave empty otherwise"
        obscured: true
        onAccepted: sync.connectDevice(password.text, setupToken.text)
    }
    PillButton {
        Layout.topMargin: 4
        visible: !sync.on
        text: "Connect this device"
        onClicked: sync.connectDevice(password.text, setupToken.text)
    }
    CaptionText {
        Layout.fillWidth: true
        Layout.topMargin: 6
        visible: !sync.on
        text: "First device: choose a new password (8 characters or more). Other devices: type the same password."
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
    }
}
