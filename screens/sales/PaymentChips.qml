// Payment mode: one chip each for "Cash", "UPI", "Card" and "Credit", one of them chosen; "UPI"
// shows the QR code to pay when the shop has a UPI ID.
import QtQuick
import QtQuick.Layouts
import Zelmar

ColumnLayout {
    id: root

    required property NewSaleState bill

    spacing: 8

    TitleText {
        text: "Payment mode"
    }
    Flow {
        Layout.fillWidth: true
        spacing: 8

        Repeater {
            model: root.bill.paymentModes
            // A chip cannot reach this file's ids: its tap is connected here.
            onItemAdded: function (index, item) {
                const chip = item as ChoiceChip;
                chip.clicked.connect(() => root.bill.choosePayment(chip.value));
            }

            ChoiceChip {}
        }
    }
}
