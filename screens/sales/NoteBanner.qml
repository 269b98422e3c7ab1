// A band of text above a list: pale green for what the user should know (the credit note an
// exchange bill spends), amber for a warning (pieces returned twice).
import QtQuick
import Zelmar

Rectangle {
    id: root

    property string text: ""
    property bool warning: false

    implicitHeight: line.implicitHeight + 20
    radius: Theme.smallRadius
    color: root.warning ? Theme.warnSoft : Theme.seedSoft
    border.color: root.warning ? Theme.warnBorder : Theme.border

    BodyText {
        id: line
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        text: root.text
        wrapMode: Text.WordWrap
        font.pixelSize: Theme.labelSize
    }
}
