// A child that shrinks to 95% while pressed and springs back; a tap runs `tapped`. While the
// keyboard is on it (`ringShown`) the focus ring goes round it.
import QtQuick
import Zelmar

Item {
    id: root

    default property alias content: holder.data

    property bool ringShown: false
    property real ringRadius: Theme.radius + Theme.ringWidth

    signal tapped()

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        scale: area.pressed ? 0.95 : 1
        Behavior on scale { NumberAnimation { duration: 110; easing.type: Easing.OutCubic } }
    }
    // Beside the content, not in it: the content's size is the control's own.
    FocusRing {
        radius: root.ringRadius
        shown: root.ringShown
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: root.tapped()
    }
}
