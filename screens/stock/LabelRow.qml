// A variant on the label screen: its name, barcode and stock, and the copies with minus and plus.
import QtQuick
import QtQuick.Layouts
import Zelmar

Card {
    id: root

    required property int index
    required property string title
    required property string subtitle
    required property int copies
    required property bool canLower

    readonly property LabelList list: ListView.view as LabelList

    width: root.list ? root.list.rowWidth : 0
    implicitHeight: 64

    FocusRing {
        radius: root.radius + Theme.ringWidth
        shown: root.list && root.list.activeFocus && root.ListView.isCurrentItem
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 8

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            TitleText {
                Layout.fillWidth: true
                text: root.title
            }
            CaptionText {
                Layout.fillWidth: true
                text: root.subtitle
            }
        }
        IconButton {
            iconName: "minus"
            tip: "One label less"
            enabled: root.canLower
            opacity: root.canLower ? 1 : 0.4
            focusPolicy: Qt.NoFocus
            onClicked: root.list.lowered(root.index)
        }
        Text {
            Layout.minimumWidth: 32
            horizontalAlignment: Text.AlignHCenter
            text: root.copies
            font.family: Theme.font
            font.pixelSize: Theme.leadSize
            font.weight: Font.Bold
            color: Theme.text
        }
        IconButton {
            iconName: "plus"
            tip: "One label more"
            focusPolicy: Qt.NoFocus
            onClicked: root.list.raised(root.index)
        }
    }
}
