// The add-item dialog of a purchase: pieces (selected, so a number typed replaces the 1), the
// rate without GST, the GST percent. "Add" appends the line.
import QtQuick
import QtQuick.Layouts
import Zelmar

FormDialog {
    id: root

    required property NewPurchaseState purchase
    readonly property AddItemState item: root.purchase.item

    title: root.item.title
    okText: "Add"
    first: pieces.field
    onOpened: pieces.field.selectAll()
    onOkPressed: {
        if (root.purchase.addItem())
            root.close();
    }

    Field {
        id: pieces
        Layout.fillWidth: true
        label: "Pieces"
        number: true
        text: root.item.pieces
        error: root.item.piecesNote
        onTextChanged: root.item.pieces = text
        onAccepted: root.okPressed()
    }
    Field {
        Layout.fillWidth: true
        label: "Rate (excl. GST, per piece)"
        number: true
        text: root.item.rate
        error: root.item.rateNote
        onTextChanged: root.item.rate = text
        onAccepted: root.okPressed()
    }
    Field {
        Layout.fillWidth: true
        label: "GST %"
        number: true
        text: root.item.gstRate
        error: root.item.gstNote
        onTextChanged: root.item.gstRate = text
        onAccepted: root.okPressed()
    }
}
