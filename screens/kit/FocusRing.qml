// The keyboard's mark on a control: a ring in the accent just outside its shape. Every kit
// control draws this one, so focus looks alike everywhere; it shows only for keyboard focus.
import QtQuick
import Zelmar

Rectangle {
    property bool shown: false

    anchors.fill: parent
    anchors.margins: -(Theme.ringWidth + 1)
    visible: shown
    color: Theme.none
    border.color: Theme.ring
    border.width: Theme.ringWidth
}
