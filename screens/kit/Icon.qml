// A line icon of the program's own set, drawn in any colour.
import QtQuick
import Zelmar

Image {
    id: root

    property string name: ""
    property int size: 24
    property color color: Theme.text

    width: size
    height: size
    sourceSize.width: size * 2
    sourceSize.height: size * 2
    smooth: true
    source: Icons.source(name, color)
}
