// Edit line: quantity, rate and discount of one line, with "Remove" and "OK". Enter in any field
// is "OK"; Escape or a click outside changes nothing.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Popup {
    id: root

    required property NewSaleState bill
    property int row: -1
    property string title: ""

    function edit(line) {
        const texts = root.bill.editTexts(line);
        root.row = line;
        root.title = root.bill.editTitle(line);
        qty.text = texts[0];
        rate.text = texts[1];
        discount.text = texts[2];
        root.open();
    }
    function ok() {
        root.bill.editLine(root.row, qty.text, rate.text, discount.text);
        root.close();
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 32)
    modal: true
    focus: true
    padding: 22
    onOpened: qty.field.forceActiveFocus(Qt.TabFocusReason)

    background: Card {}
    Overlay.modal: Rectangle { color: Theme.scrim }

    ColumnLayout {
        anchors.fill: parent
        spacing: 4

        HeadingText {
            Layout.fillWidth: true
            Layout.bottomMargin: 6
            text: root.title
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            font.pixelSize: Theme.barTitleSize
        }
        Field {
            id: qty
            Layout.fillWidth: true
            label: "Qty"
            number: true
            onAccepted: root.ok()
        }
        Field {
            id: rate
            Layout.fillWidth: true
            label: "Rate (per piece)"
            number: true
            onAccepted: root.ok()
        }
        Field {
            id: discount
            Layout.fillWidth: true
            label: "Discount %"
            number: true
            onAccepted: root.ok()
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 10
            spacing: 8

            PillButton {
                id: remove
                text: "Remove"
                tonal: true
                onClicked: {
                    root.bill.removeLine(root.row);
                    root.close();
                }
                contentItem: Text {
                    text: remove.text
                    font: remove.font
                    color: Theme.danger
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            Item { Layout.fillWidth: true }
            PillButton {
                text: "OK"
                onClicked: root.ok()
            }
        }
    }
}
