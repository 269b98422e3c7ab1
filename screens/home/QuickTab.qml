// One entry of the quick bar: an icon in a pill, lit when it is the current screen, and its label.
import QtQuick
import QtQuick.Controls
import Zelmar

ItemDelegate {
    id: tab

    required property string key
    required property string label
    required property string iconName
    required property bool current

    contentItem: Column {
        spacing: 3

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56
            height: 28
            radius: 14
            color: tab.current ? Theme.seedSoft : Theme.none

            Icon {
                anchors.centerIn: parent
                name: tab.iconName
                size: 20
                color: tab.current ? Theme.seedDark : Theme.muted
            }
        }
        CaptionText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: tab.label
            font.pixelSize: Theme.captionSize
            font.weight: tab.current ? Font.DemiBold : Font.Normal
            color: tab.current ? Theme.seedDark : Theme.muted
        }
    }
}
