// A white card with rounded corners and a thin pale-green border; the focus ring when it holds
// the keyboard.
import QtQuick
import Zelmar

Rectangle {
    id: root

    color: Theme.card
    radius: Theme.radius
    border.color: Theme.border
    border.width: 1

    FocusRing {
        radius: root.radius + Theme.ringWidth
        shown: root.activeFocus
    }
}
