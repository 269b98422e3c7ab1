// A catalogue card: photo, name, stock line and price line; it shrinks while pressed.
import QtQuick
import QtQuick.Layouts
import Zelmar

Pressable {
    id: root

    property string name: ""
    property string photo: ""
    property string stockLine: ""
    property bool lowStock: false
    property string priceLine: ""

    Rectangle {
        id: card
        width: root.width
        height: root.height
        radius: Theme.radius
        color: Theme.card
        clip: true

        ProductImage {
            id: image
            x: 6
            y: 6
            width: parent.width - 12
            height: parent.height - info.height - 30
            source: root.photo
            radius: Theme.smallRadius
        }
        ColumnLayout {
            id: info
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 12
            spacing: 2

            TitleText {
                Layout.fillWidth: true
                text: root.name
                maximumLineCount: 1
            }
            CaptionText {
                Layout.fillWidth: true
                text: root.stockLine
                font.pixelSize: Theme.captionSize
                color: root.lowStock ? Theme.warn : Theme.muted
            }
            MoneyText {
                Layout.fillWidth: true
                Layout.topMargin: 2
                text: root.priceLine
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.radius
            color: Theme.none
            border.color: Theme.border
        }
    }
}
