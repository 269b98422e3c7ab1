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

            Text {
                Layout.fillWidth: true
                text: root.name
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.font
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Text {
                Layout.fillWidth: true
                text: root.stockLine
                elide: Text.ElideRight
                font.family: Theme.font
                font.pixelSize: 12
                color: root.lowStock ? Theme.warn : Theme.muted
            }
            Text {
                Layout.fillWidth: true
                Layout.topMargin: 2
                text: root.priceLine
                elide: Text.ElideRight
                font.family: Theme.font
                font.pixelSize: 15
                font.weight: Font.Bold
                color: Theme.seedDark
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.radius
            color: "transparent"
            border.color: Theme.border
        }
    }
}
