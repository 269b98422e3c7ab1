// The page's floating action at its lower right: "+", "Save", "New purchase".
import QtQuick
import Zelmar

PillButton {
    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.margins: 20
    implicitHeight: 52
    leftPadding: 24
    rightPadding: 24
    z: 2
}
