// The floating button of a page ("New product", "Save", "Print 5 labels"): a green pill with an
// icon, raised above the page's corner.
import QtQuick
import Zelmar

PillButton {
    id: control

    property string iconName: "plus"

    implicitHeight: 52
    leftPadding: 20
    rightPadding: 24

    contentItem: Row {
        spacing: 8

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: control.iconName
            size: 22
            color: Theme.textOnSeed
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: Theme.textOnSeed
        }
    }
}
