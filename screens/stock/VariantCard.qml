// One size/colour of the product: size and colour with the button that removes the row, the
// purchase price, MRP and stock, and the barcode (blank for a generated one) with its scanner.
// The card reports its edits by signals, which the repeater connects to the editor's state.
import QtQuick
import QtQuick.Layouts
import Zelmar

Item {
    id: root

    required property int index
    required property string size
    required property string color
    required property string purchase
    required property string mrp
    required property string stock
    required property string barcode

    signal edited(int row, string field, string text)
    signal removeAsked(int row)
    signal scanAsked(int row)

    implicitHeight: grid.implicitHeight + 20

    Card {
        anchors.fill: parent
    }
    ColumnLayout {
        id: grid
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        anchors.leftMargin: 14
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Field {
                Layout.fillWidth: true
                label: "Size"
                text: root.size
                onTextChanged: root.edited(root.index, "size", text)
            }
            Field {
                Layout.fillWidth: true
                label: "Color"
                text: root.color
                onTextChanged: root.edited(root.index, "color", text)
            }
            IconButton {
                iconName: "close"
                iconColor: Theme.danger
                tip: "Remove this variant"
                onClicked: root.removeAsked(root.index)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Field {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "Purchase"
                number: true
                text: root.purchase
                onTextChanged: root.edited(root.index, "purchase", text)
            }
            Field {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "MRP"
                number: true
                text: root.mrp
                onTextChanged: root.edited(root.index, "mrp", text)
            }
            Field {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "Stock"
                number: true
                text: root.stock
                onTextChanged: root.edited(root.index, "stock", text)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Field {
                Layout.fillWidth: true
                label: "Barcode (blank = auto)"
                text: root.barcode
                onTextChanged: root.edited(root.index, "barcode", text)
            }
            IconButton {
                iconName: "scan"
                tip: "Scan the barcode printed on the product"
                onClicked: root.scanAsked(root.index)
            }
        }
    }
}
