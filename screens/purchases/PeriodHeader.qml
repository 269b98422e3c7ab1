// The period chips over a list, and the summary line under them: how many, and their sum.
import QtQuick
import QtQuick.Layouts
import Zelmar

ColumnLayout {
    id: root

    required property DateRangeBarState range
    property string countText: ""
    property string totalText: ""

    spacing: 10

    DateRangeBar {
        Layout.fillWidth: true
        range: root.range
    }
    RowLayout {
        Layout.fillWidth: true

        CaptionText {
            Layout.fillWidth: true
            text: root.countText
            font.pixelSize: Theme.bodySize
        }
        MoneyText {
            text: root.totalText
            font.pixelSize: Theme.leadSize
        }
    }
}
