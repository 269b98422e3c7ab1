// A line of the purchase being entered: name, size and colour; pieces at the rate with the GST;
// its total, and the button that takes the line out.
import QtQuick
import QtQuick.Layouts
import Zelmar

Card {
    id: root

    required property int index
    required property string title
    required property string subtitle
    required property string amount

    signal removeAsked(int row)

    implicitHeight: line.implicitHeight + 20

    RowLayout {
        id: line
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 6
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            TitleText {
                Layout.fillWidth: true
                text: root.title
            }
            CaptionText {
                Layout.fillWidth: true
                text: root.subtitle
            }
        }
        MoneyText {
            text: root.amount
        }
        IconButton {
            iconName: "close"
            iconColor: Theme.danger
            tip: "Remove this line"
            onClicked: root.removeAsked(root.index)
        }
    }
}
