// A white card with rounded corners and a thin pale-green border.
import QtQuick
import Zelmar

Rectangle {
    color: Theme.card
    radius: Theme.radius
    border.color: Theme.border
    border.width: 1
}
