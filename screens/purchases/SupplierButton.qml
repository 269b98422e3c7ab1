// The purchase's supplier: its name, or "Select supplier"; a tap (or Enter) opens the chooser.
import QtQuick
import QtQuick.Layouts
import Zelmar

KeyDelegate {
    id: root

    property bool chosen: false

    leftPadding: 16
    rightPadding: 12
    topPadding: 10
    bottomPadding: 10

    background: Card {
        color: root.down ? Theme.seedSoft : Theme.card
    }
    contentItem: RowLayout {
        spacing: 12

        Rectangle {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 20
            color: Theme.seedSoft

            Icon {
                anchors.centerIn: parent
                name: "store"
                size: 20
                color: Theme.seed
            }
        }
        Text {
            Layout.fillWidth: true
            text: root.text
            elide: Text.ElideRight
            font.family: Theme.font
            font.pixelSize: Theme.bodySize
            font.weight: root.chosen ? Font.DemiBold : Font.Normal
            color: root.chosen ? Theme.text : Theme.muted
        }
        Icon {
            name: "chevron-right"
            size: 18
            color: Theme.muted
        }
    }
}
