// A credit note of the bill: its number and value, its day, pieces and reason, whether it was
// refunded, used by a later bill or is still a refund due, its "Pay out" and "New bill" actions while due, and
// delete for the users who may change bills. The Repeater that makes it
// connects the actions.
import QtQuick
import QtQuick.Layouts
import Zelmar

Card {
    id: root

    required property int index
    required property string number
    required property string detail
    required property string value
    required property string status
    required property bool due
    required property bool deletable

    signal billAsked()
    signal payoutAsked()
    signal deleteAsked()

    implicitHeight: rows.implicitHeight + 24

    ColumnLayout {
        id: rows
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 2

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            TitleText {
                Layout.fillWidth: true
                text: root.number
            }
            MoneyText {
                text: root.value
            }
            IconButton {
                visible: root.deletable
                iconName: "bin"
                iconColor: Theme.danger
                tip: "Delete " + root.number
                onClicked: root.deleteAsked()
            }
        }
        CaptionText {
            Layout.fillWidth: true
            Layout.rightMargin: 8
            text: root.detail
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.rightMargin: 8
            spacing: 8

            BodyText {
                Layout.fillWidth: true
                text: root.status
                color: root.due ? Theme.warn : Theme.muted
                font.weight: root.due ? Font.DemiBold : Font.Normal
                wrapMode: Text.WordWrap
            }
            PillButton {
                id: payoutButton
                visible: root.due
                text: "Pay out"
                tonal: true
                implicitHeight: 34
                onClicked: root.payoutAsked()

                Tip {
                    visible: payoutButton.hovered || payoutButton.visualFocus
                    text: "Give the customer the money of " + root.number
                }
            }
            PillButton {
                id: billButton
                visible: root.due
                text: "New bill"
                tonal: true
                implicitHeight: 34
                onClicked: root.billAsked()

                Tip {
                    visible: billButton.hovered || billButton.visualFocus
                    text: "A new bill that " + root.number + " pays for"
                }
            }
        }
    }
}
