// A dense text field with a floating label: "number" takes decimals without a sign (with
// thousands commas, as in 1,299.50), `obscured` shows a dot for each character, one line unless
// `lines` asks for more. `error` shows under the field in red, in place of the hint.
import QtQuick
import Zelmar

Item {
    id: root

    property string label: ""
    property alias text: input.text
    property string hint: ""
    property string error: ""
    property bool number: false
    property bool obscured: false
    property int lines: 1
    property alias field: input
    readonly property bool raised: input.activeFocus || input.text !== "" || input.preeditText !== ""

    signal accepted()

    implicitWidth: 280
    implicitHeight: box.height + 12 + (hintText.visible ? hintText.height + 2 : 0)

    Rectangle {
        id: box
        y: 6
        width: parent.width
        height: root.lines > 1 ? 30 + 20 * root.lines : 54
        radius: Theme.smallRadius
        color: Theme.card
        border.width: input.activeFocus ? 2 : 1
        border.color: root.error !== "" ? Theme.danger : input.activeFocus ? Theme.seed : Theme.border

        Text {
            id: floating
            x: 14
            y: root.raised ? 7 : (root.lines > 1 ? 16 : (box.height - height) / 2)
            text: root.label
            font.family: Theme.font
            font.pixelSize: root.raised ? 11 : 15
            color: input.activeFocus ? Theme.seed : Theme.muted
            Behavior on y { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
            Behavior on font.pixelSize { NumberAnimation { duration: 120 } }
        }

        TextInput {
            id: input
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            anchors.topMargin: 24
            anchors.bottomMargin: 8
            // A TextInput is left out of the Tab chain unless it asks to be in it.
            activeFocusOnTab: true
            clip: true
            font.family: Theme.font
            font.pixelSize: 15
            color: Theme.text
            selectionColor: Theme.seedSoft
            selectedTextColor: Theme.text
            wrapMode: root.lines > 1 ? TextInput.Wrap : TextInput.NoWrap
            echoMode: root.obscured ? TextInput.Password : TextInput.Normal
            passwordCharacter: "\u2022"
            inputMethodHints: root.number ? Qt.ImhFormattedNumbersOnly : Qt.ImhNone
            validator: root.number ? decimals : null
            selectByMouse: true
            onAccepted: root.accepted()

            RegularExpressionValidator {
                id: decimals
                regularExpression: /[0-9,]*[.]?[0-9]*/
            }
        }
    }
    Text {
        id: hintText
        anchors.left: parent.left
        anchors.top: box.bottom
        anchors.leftMargin: 14
        anchors.topMargin: 2
        visible: text !== ""
        text: root.error !== "" ? root.error : root.hint
        font.family: Theme.font
        font.pixelSize: Theme.badgeSize
        color: root.error !== "" ? Theme.danger : Theme.muted
    }
}
