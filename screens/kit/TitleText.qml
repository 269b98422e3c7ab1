// A row's title: a card's name, a menu entry, a button's label, at the body size, semi-bold.
import QtQuick
import Zelmar

Text {
    font.family: Theme.font
    font.pixelSize: Theme.bodySize
    font.weight: Font.DemiBold
    color: Theme.text
    elide: Text.ElideRight
}
