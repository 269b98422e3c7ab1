// A small figure card: a grey caption over a large bold value that shrinks to fit.
import QtQuick
import Zelmar

Card {
    id: root

    property string caption: ""
    property string value: ""
    property color valueColor: Theme.text

    implicitWidth: 160
    implicitHeight: 78

    Column {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 4

        Text {
            width: parent.width
            text: root.caption
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.font
            font.pixelSize: 12
            color: Theme.muted
        }
        Text {
            width: parent.width
            height: 28
            text: root.value
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            font.family: Theme.font
            font.pixelSize: 22
            font.weight: Font.Bold
            color: root.valueColor
        }
    }
}
