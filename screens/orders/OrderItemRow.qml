// One item of an order: the name at the left, cut short when it must, the amount at the right.
import QtQuick
import Zelmar

Item {
    id: root

    property string name: ""
    property string amount: ""

    implicitHeight: Math.max(nameText.implicitHeight, amountText.implicitHeight)

    BodyText {
        id: nameText
        anchors.left: parent.left
        anchors.right: amountText.left
        anchors.rightMargin: 12
        text: root.name
        elide: Text.ElideRight
    }
    BodyText {
        id: amountText
        anchors.right: parent.right
        text: root.amount
    }
}
