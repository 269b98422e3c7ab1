// A round search field with its icon and hint, and a clear button while it holds text. Down
// moves the keyboard to the list below it.
import QtQuick
import QtQuick.Layouts
import Zelmar

Rectangle {
    id: root

    property string hint: ""
    property alias text: input.text
    readonly property alias field: input

    signal accepted()
    signal downPressed()

    implicitHeight: 46
    radius: height / 2
    color: Theme.card
    border.color: input.activeFocus ? Theme.ring : Theme.border
    border.width: input.activeFocus ? Theme.ringWidth : 1

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 6
        spacing: 10

        Icon { name: "search"; size: 20; color: Theme.muted }
        TextInput {
            id: input
            objectName: "search"
            Layout.fillWidth: true
            activeFocusOnTab: true
            font.family: Theme.font
            font.pixelSize: Theme.bodySize
            color: Theme.text
            clip: true
            selectByMouse: true
            onAccepted: root.accepted()
            Keys.onDownPressed: root.downPressed()

            CaptionText {
                anchors.verticalCenter: parent.verticalCenter
                visible: input.text === "" && !input.inputMethodComposing
                text: root.hint
                font: input.font
                elide: Text.ElideNone
            }
        }
        IconButton {
            visible: input.text !== ""
            iconName: "close"
            iconSize: 18
            iconColor: Theme.muted
            tip: "Clear"
            onClicked: {
                input.text = "";
                input.forceActiveFocus();
            }
        }
    }
}
