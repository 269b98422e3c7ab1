// A labelled drop-down over a fixed list of choices.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

ColumnLayout {
    id: root

    property string label: ""
    property alias choices: box.model
    property int current: 0

    signal chosen(int index)

    Layout.fillWidth: true
    spacing: 0

    CaptionText {
        Layout.fillWidth: true
        Layout.topMargin: 6
        text: root.label
    }
    ComboBox {
        id: box
        Layout.fillWidth: true
        font.family: Theme.font
        font.pixelSize: Theme.bodySize
        currentIndex: root.current
        onActivated: index => root.chosen(index)
    }
}
