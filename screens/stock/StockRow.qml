// One row of the stock list: a product (photo, name, its line of counts, the edit button) or,
// under an open product, one of its variants with the stock count, red when it runs low.
import QtQuick
import QtQuick.Layouts
import Zelmar

Item {
    id: root

    required property int index
    required property bool isVariant
    required property string title
    required property string subtitle
    required property string photo
    required property string qty
    required property bool low
    required property bool open

    readonly property StockList list: ListView.view as StockList
    readonly property bool keyCurrent: root.list && root.list.activeFocus && root.ListView.isCurrentItem

    width: root.list ? root.list.rowWidth : 0
    // Variants sit under their product, indented less on a phone.
    readonly property real indent: root.width >= 600 ? 40 : 20

    implicitHeight: Math.max(root.isVariant ? 58 : 72, lines.implicitHeight + 22)

    Card {
        anchors.fill: parent
        anchors.leftMargin: root.isVariant ? root.indent : 0
        radius: root.isVariant ? Theme.smallRadius : Theme.radius
        color: root.isVariant ? Theme.page : Theme.card

        FocusRing {
            radius: parent.radius + Theme.ringWidth
            shown: root.keyCurrent
        }
        MouseArea {
            anchors.fill: parent
            enabled: !root.isVariant
            onClicked: {
                root.list.currentIndex = root.index;
                root.list.toggled(root.index);
            }
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 8
            spacing: 12

            ProductPhoto {
                visible: !root.isVariant
                size: 48
                source: root.photo
                onTapped: {
                    if (root.photo !== "")
                        root.list.photoAsked(root.photo);
                    else
                        root.list.toggled(root.index);
                }
            }
            ColumnLayout {
                id: lines
                Layout.fillWidth: true
                spacing: 2

                TitleText {
                    Layout.fillWidth: true
                    text: root.title
                    font.weight: root.isVariant ? Font.Normal : Font.DemiBold
                }
                CaptionText {
                    Layout.fillWidth: true
                    text: root.subtitle
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                }
            }
            Text {
                visible: root.isVariant
                text: root.qty
                font.family: Theme.font
                font.pixelSize: Theme.leadSize
                font.weight: Font.Bold
                color: root.low ? Theme.danger : Theme.text
            }
            IconButton {
                visible: !root.isVariant && root.list && root.list.canEdit
                iconName: "edit"
                iconColor: Theme.seedDark
                tip: "Edit product (Ctrl+E)"
                focusPolicy: Qt.NoFocus
                onClicked: root.list.editAsked(root.index)
            }
            Icon {
                visible: !root.isVariant
                name: root.open ? "chevron-up" : "chevron-down"
                size: 20
                color: Theme.muted
            }
        }
    }
}
