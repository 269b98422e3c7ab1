// The bill's totals: taxable value, CGST and SGST (or IGST for another state), round off and the
// grand total in larger text; on an exchange bill the credit note's payment below it and what is
// left to pay or to give back, in larger text instead.
import QtQuick
import QtQuick.Layouts
import Zelmar

Card {
    id: root

    required property NewSaleState bill

    implicitHeight: rows.implicitHeight + 28

    ColumnLayout {
        id: rows
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        spacing: 6

        SumRow {
            Layout.fillWidth: true
            label: "Taxable"
            amount: root.bill.taxableText
        }
        SumRow {
            Layout.fillWidth: true
            visible: !root.bill.interState
            label: "CGST"
            amount: root.bill.cgstText
        }
        SumRow {
            Layout.fillWidth: true
            visible: !root.bill.interState
            label: "SGST"
            amount: root.bill.sgstText
        }
        SumRow {
            Layout.fillWidth: true
            visible: root.bill.interState
            label: "IGST"
            amount: root.bill.igstText
        }
        SumRow {
            Layout.fillWidth: true
            label: "Round off"
            amount: root.bill.roundOffText
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.border
        }
        SumRow {
            Layout.fillWidth: true
            label: "Total"
            amount: root.bill.totalText
            large: !root.bill.hasCredit
        }
        SumRow {
            Layout.fillWidth: true
            visible: root.bill.hasCredit
            label: root.bill.creditText
            amount: root.bill.creditAmountText
        }
        Rectangle {
            Layout.fillWidth: true
            visible: root.bill.hasCredit
            implicitHeight: 1
            color: Theme.border
        }
        SumRow {
            Layout.fillWidth: true
            visible: root.bill.hasCredit
            label: root.bill.balanceLabel
            amount: root.bill.balanceText
            large: true
        }
    }
}
