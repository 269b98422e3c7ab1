// A rounded search field with a search icon, its hint while empty and a clear button while it
// holds text. `edited` reports every change of the text; Enter reports `accepted`.
import QtQuick
import QtQuick.Layouts
import Zelmar

Rectangle {
    id: root

    property string text: ""
    property string hint: ""
    readonly property alias input: searchInput

    signal edited(string text)
    signal accepted(string text)

    implicitHeight: 46
    radius: height / 2
    color: Theme.card
    border.color: searchInput.activeFocus ? Theme.ring : Theme.border
    border.width: searchInput.activeFocus ? Theme.ringWidth : 1

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 6
        spacing: 10

        Icon { name: "search"; size: 20; color: Theme.muted }
        TextInput {
            id: searchInput
            Layout.fillWidth: true
            activeFocusOnTab: true
            font.family: Theme.font
            font.pixelSize: Theme.bodySize
            color: Theme.text
            clip: true
            selectByMouse: true
            text: root.text
            onTextChanged: root.edited(searchInput.text)
            onAccepted: root.accepted(searchInput.text)

            CaptionText {
                anchors.verticalCenter: parent.verticalCenter
                visible: searchInput.text === "" && !searchInput.inputMethodComposing
                text: root.hint
                font: searchInput.font
                elide: Text.ElideNone
            }
        }
        IconButton {
            visible: root.text !== ""
            iconName: "close"
            iconSize: 18
            iconColor: Theme.muted
            tip: "Clear (Esc)"
            focusPolicy: Qt.NoFocus
            onClicked: {
                root.edited("");
                searchInput.forceActiveFocus();
            }
        }
    }
}
