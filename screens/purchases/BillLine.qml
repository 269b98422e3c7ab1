// A line of a purchase bill: name, size and colour; pieces at the rate with the GST; the total.
import QtQuick
import QtQuick.Layouts
import Zelmar

RowLayout {
    id: root

    required property string title
    required property string subtitle
    required property string amount

    spacing: 12

    ColumnLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 52
        spacing: 1

        BodyText {
            Layout.fillWidth: true
            text: root.title
            elide: Text.ElideRight
        }
        CaptionText {
            Layout.fillWidth: true
            text: root.subtitle
        }
    }
    MoneyText {
        text: root.amount
        font.weight: Font.DemiBold
    }
}
