// The product sheet: photo, name, price, the size/colour chips, the quantity and the cart.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Zelmar

Sheet {
    id: root

    property ProductSheetState product: null

    signal photoAsked(string source)

    implicitHeight: body.implicitHeight + topPadding + bottomPadding + 14

    Flickable {
        anchors.fill: parent
        contentHeight: body.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: body
            y: 14
            width: parent.width
            spacing: 12

            ProductImage {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 240
                Layout.preferredHeight: 240
                source: root.product ? root.product.photo : ""
                radius: Theme.radius
                MouseArea {
                    anchors.fill: parent
                    enabled: root.product !== null && root.product.photo !== ""
                    onClicked: root.photoAsked(root.product.photo)
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2

                    Text {
                        Layout.fillWidth: true
                        text: root.product ? root.product.name : ""
                        wrapMode: Text.WordWrap
                        font.family: Theme.font
                        font.pixelSize: 20
                        font.weight: Font.Bold
                        color: Theme.text
                    }
                    Text {
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: root.product ? root.product.subline : ""
                        elide: Text.ElideRight
                        font.family: Theme.font
                        font.pixelSize: 13
                        color: Theme.muted
                    }
                }
                Text {
                    Layout.alignment: Qt.AlignTop
                    text: root.product ? root.product.price : ""
                    font.family: Theme.font
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    color: Theme.seedDark
                }
            }
            Text {
                Layout.topMargin: 4
                text: "Size / color"
                font.family: Theme.font
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.muted
            }
            Flow {
                id: chipFlow

                property ProductSheetState product: root.product

                Layout.fillWidth: true
                spacing: 8

                // The chips read the sheet by id; Qt 6.4's qmllint cannot follow ids into a
                // delegate (that needs the component pragma of Qt 6.5).
                // qmllint disable unqualified
                Repeater {
                    model: chipFlow.product ? chipFlow.product.chips : []

                    Chip {
                        id: chip
                        required property string modelData
                        required property int index
                        text: chip.modelData
                        checked: chipFlow.product !== null && chipFlow.product.chosen === chip.index
                        onClicked: chipFlow.product.chosen = chip.index
                    }
                }
                // qmllint enable unqualified
            }
            Text {
                text: root.product ? root.product.stockLine : ""
                font.family: Theme.font
                font.pixelSize: 13
                font.weight: Font.Medium
                color: root.product && root.product.outOfStock ? Theme.warn : Theme.muted
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                visible: root.product !== null && root.product.canSale
                spacing: 10

                Text {
                    Layout.fillWidth: true
                    text: "Quantity"
                    font.family: Theme.font
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                RoundButton {
                    enabled: root.product !== null && root.product.canLower
                    flat: true
                    contentItem: Item { Icon { anchors.centerIn: parent; name: "minus"; size: 20; color: Theme.seedDark } }
                    background: Rectangle { radius: width / 2; color: Theme.seedSoft; opacity: parent.enabled ? 1 : 0.5 }
                    onClicked: root.product.lower()
                }
                Text {
                    Layout.minimumWidth: 36
                    horizontalAlignment: Text.AlignHCenter
                    text: root.product ? root.product.quantity : ""
                    font.family: Theme.font
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: Theme.text
                }
                RoundButton {
                    flat: true
                    contentItem: Item { Icon { anchors.centerIn: parent; name: "plus"; size: 20; color: Theme.seedDark } }
                    background: Rectangle { radius: width / 2; color: Theme.seedSoft }
                    onClicked: root.product.raise()
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 6
                visible: root.product !== null && root.product.canSale
                spacing: 10

                PillButton {
                    Layout.fillWidth: true
                    implicitHeight: 48
                    tonal: true
                    text: "Add to Cart"
                    onClicked: {
                        root.product.addToCart();
                        root.close();
                    }
                }
                PillButton {
                    Layout.fillWidth: true
                    implicitHeight: 48
                    text: "Bill Now"
                    onClicked: {
                        root.close();
                        root.product.billNow();
                    }
                }
            }
        }
    }
}
