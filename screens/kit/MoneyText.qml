// An amount of money: bold, in the dark green.
import QtQuick
import Zelmar

Text {
    font.family: Theme.font
    font.pixelSize: Theme.bodySize
    font.weight: Font.Bold
    color: Theme.seedDark
    elide: Text.ElideRight
}
