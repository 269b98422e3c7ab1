// The new bill: the barcode row that holds the keyboard, the lines, the customer, the payment
// chips, the totals and the save button; two columns on a wide counter screen, one on a phone.
// Keys typed while a button or chip has the keyboard go into the barcode field, so a scan never
// presses a button.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    // What the openers pass: the cart's or an order's lines, the customer, whether the cart is
    // emptied once the bill is saved, and the credit note of an exchange.
    property var startLines: []
    property string customerName: ""
    property string customerNumber: ""
    property bool clearCartOnSave: false
    // An exchange: the credit note that pays for this bill.
    property int creditNoteId: 0
    readonly property NewSaleState bill: billState
    readonly property bool wide: root.width >= 1000
    readonly property bool active: root.StackView.status === StackView.Active

    // The barcode field takes the keyboard: at opening, after every add, when a dialog closes.
    function focusBarcode() {
        barcodeRow.field.forceActiveFocus();
    }
    function editLine(row) {
        editor.edit(row);
    }
    function openPicker() {
        root.bill.openPicker();
    }
    function save() {
        root.bill.save();
    }

    background: Rectangle { color: Theme.page }
    title: "New Bill"

    Component.onCompleted: {
        billState.customerName = root.customerName;
        billState.customerPhone = root.customerNumber;
        billState.clearCartOnSave = root.clearCartOnSave;
        billState.creditNoteId = root.creditNoteId;
        billState.startLines = root.startLines;
    }
    StackView.onActivated: root.focusBarcode()
    Keys.onPressed: event => {
        // A printable key that no field took (the keyboard was on a button, a chip, the
        // switch): a scanner's code begins, and the barcode field takes it and what follows.
        const plain = (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)) === 0;
        if (plain && event.text.length === 1 && event.text >= " " && event.text !== " ") {
            barcodeRow.take(event.text);
            event.accepted = true;
        }
    }

    // The starting lines come in once the screen has shown its first frame.
    Timer {
        interval: 0
        running: true
        onTriggered: billState.start()
    }

    NewSaleState {
        id: billState
        onItemAdded: root.focusBarcode()
        onUpiAsked: upiDialog.open()
        onHeldAsked: heldDialog.open()
        onBillSwapped: root.focusBarcode()
    }

    Shortcut {
        sequence: "F3"
        enabled: root.active
        onActivated: root.openPicker()
    }
    Shortcut {
        sequence: "Ctrl+S"
        enabled: root.active
        onActivated: root.save()
    }
    Shortcut {
        sequence: "F4"
        enabled: root.active
        onActivated: root.bill.hold()
    }
    Shortcut {
        sequence: "F6"
        enabled: root.active
        onActivated: root.bill.openHeld()
    }

    header: PageBar {
        bodyWidth: body.width + 24

        IconButton {
            iconName: "back"
            tip: "Back (Esc)"
            onClicked: Shell.close()
        }
        HeadingText {
            Layout.fillWidth: true
            text: root.title
            maximumLineCount: 1
            font.pixelSize: Theme.barTitleSize
        }
        Chip {
            id: heldChip
            visible: root.bill.heldCount > 0
            text: root.bill.heldCount === 1 ? "1 held bill" : root.bill.heldCount + " held bills"
            onClicked: root.bill.openHeld()

            Tip {
                visible: heldChip.hovered || heldChip.visualFocus
                text: "Held bills (F6)"
            }
        }
        PillButton {
            id: holdButton
            text: "Hold"
            tonal: true
            implicitHeight: 38
            enabled: !root.bill.saving
            onClicked: root.bill.hold()

            Tip {
                visible: holdButton.hovered || holdButton.visualFocus
                text: "Hold this bill and start another (F4)"
            }
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: body.implicitHeight + 110
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        GridLayout {
            id: body
            x: (flick.width - width) / 2
            y: 12
            width: Math.min(flick.width - 24, root.wide ? 1280 : 760)
            columns: root.wide ? 2 : 1
            columnSpacing: 20
            rowSpacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 10

                BarcodeRow {
                    id: barcodeRow
                    Layout.fillWidth: true
                    bill: root.bill
                }
                NoteBanner {
                    Layout.fillWidth: true
                    visible: root.bill.hasCredit
                    text: root.bill.creditBanner
                }
                Empty {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 360
                    Layout.topMargin: 30
                    Layout.bottomMargin: 30
                    visible: root.bill.empty
                    message: "Scan a barcode or add an item using search"
                }
                Repeater {
                    model: root.bill.lines
                    // A card cannot reach this file's ids: its taps are connected here.
                    onItemAdded: function (index, item) {
                        const card = item as BillLineCard;
                        card.editAsked.connect(() => root.editLine(card.index));
                        card.removeAsked.connect(() => {
                            root.bill.removeOne(card.index);
                            root.focusBarcode();
                        });
                    }

                    BillLineCard {
                        Layout.fillWidth: true
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: root.wide ? 420 : -1
                Layout.maximumWidth: root.wide ? 460 : 100000
                Layout.alignment: Qt.AlignTop
                spacing: 12

                Rectangle {
                    Layout.fillWidth: true
                    visible: !root.wide
                    implicitHeight: 1
                    color: Theme.border
                }
                CustomerSection {
                    Layout.fillWidth: true
                    bill: root.bill
                }
                PaymentChips {
                    Layout.fillWidth: true
                    bill: root.bill
                }
                BillTotals {
                    Layout.fillWidth: true
                    bill: root.bill
                }
            }
        }
    }
    PillButton {
        id: saveButton
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: Math.max(16, (root.width - body.width) / 2)
        anchors.bottomMargin: 18
        implicitHeight: 54
        text: root.bill.saveText
        enabled: !root.bill.saving
        busy: root.bill.saving
        onClicked: root.save()

        Tip {
            visible: saveButton.hovered || saveButton.visualFocus
            text: "Save the bill (Ctrl+S)"
        }
    }

    EditLineDialog {
        id: editor
        bill: root.bill
        onClosed: root.focusBarcode()
    }
    UpiDialog {
        id: upiDialog
        bill: root.bill
        onClosed: root.focusBarcode()
    }
    HeldBillsDialog {
        id: heldDialog
        bill: root.bill
        onClosed: root.focusBarcode()
    }
}
