// A switch with its title and a subtitle under it; the whole row toggles it, and the keyboard
// reaches it as one stop (Space or Enter toggles).
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

ItemDelegate {
    id: root

    property string subtitle: ""
    property bool on: false

    signal toggledTo(bool value)

    Layout.fillWidth: true
    focusPolicy: Qt.StrongFocus
    padding: 8
    onClicked: root.toggledTo(!root.on)
    Keys.onReturnPressed: root.toggledTo(!root.on)
    Keys.onEnterPressed: root.toggledTo(!root.on)

    contentItem: RowLayout {
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            TitleText {
                Layout.fillWidth: true
                text: root.text
                wrapMode: Text.WordWrap
                opacity: root.enabled ? 1 : 0.5
            }
            CaptionText {
                Layout.fillWidth: true
                visible: root.subtitle !== ""
                text: root.subtitle
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
            }
        }
        // The switch itself: a pill that turns green with its knob at the right when on.
        Rectangle {
            implicitWidth: 46
            implicitHeight: 26
            radius: height / 2
            color: root.on ? Theme.seed : Theme.border
            opacity: root.enabled ? 1 : 0.5
            Behavior on color { ColorAnimation { duration: 120 } }

            Rectangle {
                x: root.on ? parent.width - width - 3 : 3
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                radius: 10
                color: Theme.card
                border.color: root.on ? Theme.seedDark : Theme.muted
                border.width: 1
                Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
            }
        }
    }
    FocusRing {
        anchors.margins: 2
        radius: Theme.smallRadius
        shown: root.visualFocus
    }
}
