// The empty state of every list: a round badge with an inbox and the message below it.
import QtQuick
import Zelmar

Column {
    id: root

    property string message: ""

    spacing: 14
    width: Math.min(parent ? parent.width : 360, 360)

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 84
        height: 84
        radius: 42
        color: Theme.seedSoft

        Icon {
            anchors.centerIn: parent
            name: "inbox"
            size: 38
            color: Theme.seed
        }
    }
    Text {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: root.message
        font.family: Theme.font
        font.pixelSize: 15
        color: Theme.muted
    }
}
