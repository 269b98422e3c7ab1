// An expense's or general purchase's dialog: the category (expenses) or the item and vendor
// (general purchases), the amount, the GST in it, the payment mode, a note and the day.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

FormDialog {
    id: root

    required property EntryEditState editor

    title: root.editor.title
    first: root.editor.general ? itemField.field as Item : category as Item
    onOkPressed: {
        if (root.editor.save())
            root.close();
    }

    CaptionText {
        Layout.topMargin: 6
        visible: !root.editor.general
        text: "Category"
    }
    ComboBox {
        id: category
        Layout.fillWidth: true
        Layout.bottomMargin: 6
        visible: !root.editor.general
        model: root.editor.categories
        currentIndex: root.editor.categoryIndex
        onActivated: index => root.editor.categoryIndex = index
        font.family: Theme.font
        font.pixelSize: Theme.bodySize
        Keys.onReturnPressed: event => {
            if (category.popup.visible)
                event.accepted = false;
            else
                root.okPressed();
        }
    }
    Field {
        id: itemField
        Layout.fillWidth: true
        visible: root.editor.general
        label: "Item bought (e.g. hangers, bags)"
        text: root.editor.item
        onTextChanged: root.editor.item = text
        onAccepted: root.okPressed()
    }
    Field {
        Layout.fillWidth: true
        visible: root.editor.general
        label: "Bought from (vendor)"
        text: root.editor.vendor
        onTextChanged: root.editor.vendor = text
        onAccepted: root.okPressed()
    }
    Field {
        Layout.fillWidth: true
        label: "Amount (\u20b9)"
        number: true
        text: root.editor.amount
        error: root.editor.amountNote
        onTextChanged: root.editor.amount = text
        onAccepted: root.okPressed()
    }
    Field {
        Layout.fillWidth: true
        visible: root.editor.general
        label: "GST included (\u20b9, optional)"
        number: true
        text: root.editor.gst
        error: root.editor.gstNote
        onTextChanged: root.editor.gst = text
        onAccepted: root.okPressed()
    }
    Flow {
        Layout.fillWidth: true
        Layout.topMargin: 6
        Layout.bottomMargin: 6
        spacing: 6

        Repeater {
            model: root.editor.modes
            // A chip cannot reach this file's ids: its tap is connected here.
            onItemAdded: function (index, item) {
                const chip = item as ChoiceChip;
                chip.clicked.connect(() => root.editor.chooseMode(chip.value));
            }

            ChoiceChip {}
        }
    }
    Field {
        Layout.fillWidth: true
        label: "Note"
        text: root.editor.note
        onTextChanged: root.editor.note = text
        onAccepted: root.okPressed()
    }
    DayButton {
        day: root.editor.date
    }
}
