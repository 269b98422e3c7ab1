// A pill-shaped choice chip; the chosen one is filled.
import QtQuick
import QtQuick.Controls
import Zelmar

AbstractButton {
    id: control

    property string iconName: ""

    implicitHeight: 34
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    leftPadding: 14
    rightPadding: 14
    font.family: Theme.font
    font.pixelSize: 13
    font.weight: Font.Medium

    contentItem: Row {
        spacing: 6

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.iconName !== ""
            name: control.iconName
            size: 16
            color: control.checked ? "white" : Theme.seedDark
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.checked ? "white" : Theme.text
        }
    }

    background: Rectangle {
        radius: height / 2
        color: control.checked ? Theme.seed : (control.down ? Theme.seedSoft : Theme.card)
        border.color: control.checked ? Theme.seed : Theme.border
        border.width: 1
        Behavior on color { ColorAnimation { duration: 120 } }
    }
}
