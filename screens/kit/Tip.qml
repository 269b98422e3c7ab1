// The kit's tooltip: a small dark rounded label, the toasts' look, below its control.
import QtQuick
import QtQuick.Controls
import Zelmar

ToolTip {
    id: root

    delay: 500
    topPadding: 6
    bottomPadding: 6
    leftPadding: 10
    rightPadding: 10
    contentItem: Text {
        text: root.text
        font.family: Theme.font
        font.pixelSize: Theme.smallSize
        color: Theme.textOnSeed
    }
    background: Rectangle {
        radius: Theme.smallRadius
        color: Theme.toast
    }
}
