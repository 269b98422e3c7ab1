// A sheet from the bottom, rounded at the top, at most 90% of the window's height.
import QtQuick
import QtQuick.Controls
import Zelmar

Drawer {
    id: root

    // On a wide window the sheet keeps a readable width, centred.
    readonly property real side: parent ? Math.max(0, (parent.width - 720) / 2) : 0

    edge: Qt.BottomEdge
    width: parent ? parent.width : 0
    height: Math.min(implicitHeight, (parent ? parent.height : 0) * 0.9)
    leftInset: side
    rightInset: side
    topPadding: 10
    leftPadding: side + 20
    rightPadding: side + 20
    bottomPadding: 20
    Overlay.modal: Rectangle { color: Theme.scrim }

    background: Rectangle {
        color: Theme.card
        radius: 24

        // The lower corners stay square: the sheet meets the window's edge.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 24
            color: Theme.card
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8
            width: 40
            height: 4
            radius: 2
            color: Theme.border
        }
    }
}
