// A line icon of the program's own set, drawn in any colour; it takes its size in layouts too.
import QtQuick
import Zelmar

Item {
    id: root

    property string name: ""
    property int size: 24
    property color color: Theme.text

    implicitWidth: size
    implicitHeight: size

    Image {
        anchors.centerIn: parent
        width: root.size
        height: root.size
        sourceSize.width: root.size * 2
        sourceSize.height: root.size * 2
        smooth: true
        source: Icons.source(root.name, root.color)
    }
}
