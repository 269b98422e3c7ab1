// A totals line: the label at the left and the amount at the right.
import QtQuick
import QtQuick.Layouts
import Zelmar

RowLayout {
    id: root

    property string label: ""
    property string amount: ""
    property bool large: false

    spacing: 8

    BodyText {
        Layout.fillWidth: true
        text: root.label
        font.pixelSize: root.large ? Theme.titleSize : Theme.bodySize
        font.weight: root.large ? Font.Bold : Font.Normal
        color: root.large ? Theme.text : Theme.muted
    }
    MoneyText {
        text: root.amount
        font.pixelSize: root.large ? Theme.displaySize : Theme.bodySize
        color: root.large ? Theme.seedDark : Theme.text
    }
}
