// One item of an order.
import QtQuick
import QtQuick.Layouts
import Zelmar

RowLayout {
    id: root

    property string name: ""
    property string amount: ""

    BodyText {
        // Takes what the amount leaves, however long the name.
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        text: root.name
        elide: Text.ElideRight
    }
    BodyText {
        text: root.amount
    }
}
