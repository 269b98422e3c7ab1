// "Change owner password": the current password and the new one twice, the error line, and the
// note to write it down. The typed passwords stay while an error shows.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Popup {
    id: root

    required property SettingsState settings

    function change() {
        if (root.settings.changeOwnerPassword(current.text, next.text, again.text))
            root.close();
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, (parent ? parent.width : 440) - 32)
    modal: true
    focus: true
    padding: 22
    onOpened: {
        current.text = "";
        next.text = "";
        again.text = "";
        root.settings.clearPasswordError();
        current.field.forceActiveFocus();
    }

    background: Card {}
    Overlay.modal: Rectangle { color: Theme.scrim }

    ColumnLayout {
        anchors.fill: parent
        spacing: 6

        HeadingText {
            Layout.fillWidth: true
            Layout.bottomMargin: 6
            text: "Change owner password"
            font.pixelSize: Theme.barTitleSize
        }
        Field {
            id: current
            Layout.fillWidth: true
            label: "Current password"
            obscured: true
            onAccepted: next.field.forceActiveFocus()
        }
        Field {
            id: next
            Layout.fillWidth: true
            label: "New password (6 or more characters)"
            obscured: true
            onAccepted: again.field.forceActiveFocus()
        }
        Field {
            id: again
            Layout.fillWidth: true
            label: "New password again"
            obscured: true
            onAccepted: root.change()
        }
        FormError {
            visible: root.settings.passwordError !== ""
            text: root.settings.passwordError
        }
        CaptionText {
            Layout.fillWidth: true
            text: "Write the new password down somewhere safe. If it is forgotten, the owner login cannot be opened from inside the app."
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 8

            Item { Layout.fillWidth: true }
            PillButton {
                tonal: true
                text: "Cancel"
                onClicked: root.close()
            }
            PillButton {
                text: "Change"
                onClicked: root.change()
            }
        }
    }
}
