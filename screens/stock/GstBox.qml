// The GST drop-down in the look of a field: its label above the chosen rate. A stored rate that
// is none of the choices shows no choice until the user picks one.
import QtQuick
import QtQuick.Controls
import Zelmar

Item {
    id: root

    required property ProductEditState edit

    implicitWidth: 200
    implicitHeight: 66

    Rectangle {
        y: 6
        width: parent.width
        height: 54
        radius: Theme.smallRadius
        color: Theme.card
        border.width: box.activeFocus ? 2 : 1
        border.color: box.activeFocus ? Theme.seed : Theme.border

        Text {
            x: 14
            y: 7
            text: "GST"
            font.family: Theme.font
            font.pixelSize: Theme.badgeSize
            color: box.activeFocus ? Theme.seed : Theme.muted
        }
        ComboBox {
            id: box
            anchors.fill: parent
            anchors.topMargin: 14
            anchors.leftMargin: 2
            flat: true
            font.family: Theme.font
            font.pixelSize: Theme.bodySize
            model: root.edit.gstChoices
            currentIndex: root.edit.gstIndex
            displayText: box.currentIndex < 0 ? "" : box.currentText
            onActivated: index => root.edit.gstIndex = index
            background: null
        }
    }
}
