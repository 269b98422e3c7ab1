// A child that shrinks to 95% while pressed and springs back; a tap runs `tapped`.
import QtQuick

Item {
    id: root

    default property alias content: holder.data

    signal tapped()

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        scale: area.pressed ? 0.95 : 1
        Behavior on scale { NumberAnimation { duration: 110; easing.type: Easing.OutCubic } }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: root.tapped()
    }
}
