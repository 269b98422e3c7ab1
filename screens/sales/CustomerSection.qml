// "Customer details (optional)": a header that opens and closes the name, mobile and GSTIN
// fields and the inter-state switch.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

ColumnLayout {
    id: root

    required property NewSaleState bill

    spacing: 4

    KeyDelegate {
        id: toggle
        Layout.fillWidth: true
        text: "Customer details (optional)"
        onClicked: root.bill.customerShown = !root.bill.customerShown
        background: Item {}
        contentItem: RowLayout {
            spacing: 10

            Icon {
                name: "user"
                size: 20
                color: Theme.seedDark
            }
            TitleText {
                Layout.fillWidth: true
                text: "Customer details (optional)"
            }
            Icon {
                name: "chevron-right"
                size: 18
                color: Theme.muted
                rotation: root.bill.customerShown ? 90 : 0
                Behavior on rotation { NumberAnimation { duration: 150 } }
            }
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        visible: root.bill.customerShown
        spacing: 0

        Field {
            Layout.fillWidth: true
            label: "Customer name"
            text: root.bill.customerName
            onTextChanged: root.bill.customerName = text
        }
        Field {
            Layout.fillWidth: true
            label: "Mobile number"
            number: true
            text: root.bill.customerPhone
            onTextChanged: root.bill.customerPhone = text
        }
        Field {
            Layout.fillWidth: true
            label: "Customer GSTIN (if B2B)"
            text: root.bill.customerGstin
            onTextChanged: root.bill.customerGstin = text
        }
        Switch {
            id: inter
            Layout.fillWidth: true
            text: "Customer from another state (IGST)"
            checked: root.bill.interState
            font.family: Theme.font
            font.pixelSize: Theme.bodySize
            onToggled: root.bill.interState = inter.checked
            Keys.onReturnPressed: inter.toggle()
            Keys.onEnterPressed: inter.toggle()

            FocusRing {
                radius: Theme.smallRadius
                shown: inter.visualFocus
            }
        }
    }
}
