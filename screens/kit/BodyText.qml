// Running text at the body size, in the text colour.
import QtQuick
import Zelmar

Text {
    font.family: Theme.font
    font.pixelSize: Theme.bodySize
    color: Theme.text
}
