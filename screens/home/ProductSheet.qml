// The product sheet: photo, name, price, the size/colour chips, the quantity and the cart. It
// takes the keyboard when it opens, on the chosen size; Tab goes through the rest in reading
// order and Escape closes it.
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
    focus: true
    onOpened: {
        const chosen = chips.itemAt(root.product ? root.product.chosen : 0) as ChoiceChip;
        if (chosen)
            chosen.forceActiveFocus(Qt.TabFocusReason);
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: body.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: body
            y: 14
            width: parent.width
            spacing: 12

            AbstractButton {
                id: photo
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 240
                Layout.preferredHeight: 240
                enabled: root.product !== null && root.product.photo !== ""
                Accessible.name: "Show the photo large"
                Keys.onReturnPressed: photo.clicked()
                Keys.onEnterPressed: photo.clicked()
                onClicked: root.photoAsked(root.product.photo)
                contentItem: ProductImage {
                    source: root.product ? root.product.photo : ""
                    radius: Theme.radius
                }
                background: FocusRing {
                    anchors.margins: -Theme.ringWidth
                    radius: Theme.radius + Theme.ringWidth
                    shown: photo.visualFocus
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2

                    HeadingText {
                        Layout.fillWidth: true
                        text: root.product ? root.product.name : ""
                        wrapMode: Text.WordWrap
                        elide: Text.ElideNone
                        font.pixelSize: Theme.titleSize
                    }
                    CaptionText {
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: root.product ? root.product.subline : ""
                    }
                }
                MoneyText {
                    Layout.alignment: Qt.AlignTop
                    text: root.product ? root.product.price : ""
                    elide: Text.ElideNone
                    font.pixelSize: Theme.titleSize
                }
            }
            CaptionText {
                Layout.topMargin: 4
                text: "Size / color"
                font.weight: Font.DemiBold
            }
            Flow {
                Layout.fillWidth: true
                spacing: 8

                Repeater {
                    id: chips
                    model: root.product ? root.product.chips : null
                    // A chip cannot reach this file's ids: its tap is connected here.
                    onItemAdded: function (index, item) {
                        const chip = item as ChoiceChip;
                        chip.clicked.connect(() => root.product.chosen = Number(chip.value));
                    }

                    ChoiceChip {}
                }
            }
            CaptionText {
                text: root.product ? root.product.stockLine : ""
                elide: Text.ElideNone
                font.weight: Font.Medium
                color: root.product && root.product.outOfStock ? Theme.warn : Theme.muted
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                visible: root.product !== null && root.product.canSale
                spacing: 10

                TitleText {
                    Layout.fillWidth: true
                    text: "Quantity"
                }
                IconButton {
                    enabled: root.product !== null && root.product.canLower
                    iconName: "minus"
                    iconSize: 20
                    iconColor: Theme.seedDark
                    tip: "One less"
                    background: Rectangle { radius: width / 2; color: Theme.seedSoft; opacity: root.product !== null && root.product.canLower ? 1 : 0.5 }
                    onClicked: root.product.lower()
                }
                HeadingText {
                    Layout.minimumWidth: 36
                    horizontalAlignment: Text.AlignHCenter
                    text: root.product ? root.product.quantity : ""
                    elide: Text.ElideNone
                }
                IconButton {
                    iconName: "plus"
                    iconSize: 20
                    iconColor: Theme.seedDark
                    tip: "One more"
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
