// One cell of the range picker's month: the day, its place in the chosen range, a tap to pick it.
import QtQuick
import Zelmar

Item {
    id: cell

    required property int day
    required property bool shown
    required property bool usable
    required property bool within
    required property bool edge

    signal tapped()

    implicitWidth: 40
    implicitHeight: 38

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        visible: cell.within && !cell.edge
        color: Theme.seedSoft
    }
    Rectangle {
        anchors.centerIn: parent
        width: 34
        height: 34
        radius: 17
        visible: cell.edge
        color: Theme.seed
    }
    Text {
        anchors.centerIn: parent
        text: cell.day
        visible: cell.shown
        font.family: Theme.font
        font.pixelSize: 14
        color: cell.edge ? Theme.textOnSeed : Theme.text
        opacity: cell.usable ? 1 : 0.3
    }
    MouseArea {
        anchors.fill: parent
        enabled: cell.usable
        onClicked: cell.tapped()
    }
}
