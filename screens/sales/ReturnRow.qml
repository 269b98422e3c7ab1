// A line of the bill in the return dialog: the item, what was sold and returned already and the
// piece's value, and the pieces to return now with minus and plus. A line with nothing left to
// return is drawn quieter.
import QtQuick
import QtQuick.Layouts
import Zelmar

Card {
    id: root

    required property int index
    required property string name
    required property string detail
    required property string picked
    required property bool canRaise
    required property bool canLower
    required property bool open

    readonly property ReturnList list: ListView.view as ReturnList

    width: root.list ? root.list.rowWidth : 0
    implicitHeight: Math.max(64, texts.implicitHeight + 20)
    opacity: root.open ? 1 : 0.6

    FocusRing {
        radius: root.radius + Theme.ringWidth
        shown: root.list && root.list.activeFocus && root.ListView.isCurrentItem
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 6

        ColumnLayout {
            id: texts
            Layout.fillWidth: true
            spacing: 2

            TitleText {
                Layout.fillWidth: true
                text: root.name
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
            }
            CaptionText {
                Layout.fillWidth: true
                text: root.detail
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
            }
        }
        IconButton {
            iconName: "minus"
            tip: "One piece less (-)"
            enabled: root.canLower
            focusPolicy: Qt.NoFocus
            onClicked: root.list.lowered(root.index)
        }
        Text {
            Layout.minimumWidth: 32
            horizontalAlignment: Text.AlignHCenter
            text: root.picked
            font.family: Theme.font
            font.pixelSize: Theme.leadSize
            font.weight: Font.Bold
            color: Theme.text
        }
        IconButton {
            iconName: "plus"
            tip: "One piece more (+)"
            enabled: root.canRaise
            focusPolicy: Qt.NoFocus
            onClicked: root.list.raised(root.index)
        }
    }
}
