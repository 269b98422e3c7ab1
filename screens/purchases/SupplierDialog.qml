// A supplier's edit dialog: name, mobile, GSTIN and address; "Save" stores it when it has a name.
import QtQuick
import QtQuick.Layouts
import Zelmar

FormDialog {
    id: root

    required property SupplierEditState editor

    title: root.editor.title
    first: name.field
    onOkPressed: {
        if (root.editor.save())
            root.close();
    }

    Field {
        id: name
        Layout.fillWidth: true
        label: "Name"
        text: root.editor.name
        onTextChanged: root.editor.name = text
        onAccepted: root.okPressed()
    }
    Field {
        Layout.fillWidth: true
        label: "Mobile"
        number: true
        text: root.editor.phone
        onTextChanged: root.editor.phone = text
        onAccepted: root.okPressed()
    }
    Field {
        Layout.fillWidth: true
        label: "GSTIN"
        text: root.editor.gstin
        onTextChanged: root.editor.gstin = text
        onAccepted: root.okPressed()
    }
    Field {
        Layout.fillWidth: true
        label: "Address"
        lines: 2
        text: root.editor.address
        onTextChanged: root.editor.address = text
        onAccepted: root.okPressed()
    }
}
