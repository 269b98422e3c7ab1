// The product editor: one scrolling form of the photo, the product's fields, the quick add of
// sizes and colours and a card per variant, with "Save" floating over it. Ctrl+S saves; Escape
// and the back button ask first when something is not saved.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    // The product to edit, -1 for a new one.
    property int productId: -1
    readonly property ProductEditState edit: editState
    readonly property real bodyWidth: Math.min(root.width, 800)

    title: root.edit.title
    background: Rectangle { color: Theme.page }

    StackView.onActivated: nameField.field.forceActiveFocus()
    // Escape and the Back key (a mouse's or keyboard's) are the editor's own: it asks before
    // unsaved changes go.
    Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape || event.key === Qt.Key_Back
    Keys.onEscapePressed: root.edit.back()
    Keys.onBackPressed: root.edit.back()

    ProductEditState {
        id: editState
        productId: root.productId
        onPhotoShown: source => photoView.show(source)
    }

    Shortcut {
        sequence: "Ctrl+S"
        enabled: root.StackView.status === StackView.Active
        onActivated: root.edit.save()
    }

    header: PageBar {
        bodyWidth: root.bodyWidth

        IconButton {
            iconName: "back"
            tip: "Back (Esc)"
            onClicked: root.edit.back()
        }
        HeadingText {
            Layout.fillWidth: true
            text: root.title
            maximumLineCount: 1
            font.pixelSize: Theme.barTitleSize
        }
        IconButton {
            visible: !root.edit.isNew
            iconName: "bin"
            iconColor: Theme.danger
            tip: "Delete product"
            onClicked: root.edit.deleteProduct()
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: form.implicitHeight + 110
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ScrollBar.vertical: ScrollBar {
            policy: flick.contentHeight > flick.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        ColumnLayout {
            id: form
            x: (flick.width - width) / 2
            y: 16
            // Clear of the scroll bar on a narrow window.
            width: Math.min(root.bodyWidth - 32, flick.width - 44)
            spacing: 4

            PhotoRow {
                Layout.fillWidth: true
                Layout.bottomMargin: 8
                edit: root.edit
            }
            Field {
                id: nameField
                Layout.fillWidth: true
                label: "Product name (e.g. Men Cotton Shirt)"
                text: root.edit.name
                onTextChanged: root.edit.name = text
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                Field {
                    Layout.fillWidth: true
                    label: "Category (Shirt, Jeans...)"
                    text: root.edit.category
                    onTextChanged: root.edit.category = text
                }
                Field {
                    Layout.fillWidth: true
                    label: "Brand"
                    text: root.edit.brand
                    onTextChanged: root.edit.brand = text
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                Field {
                    Layout.fillWidth: true
                    Layout.preferredWidth: (form.width - 10) * 0.4
                    label: "HSN code"
                    text: root.edit.hsn
                    onTextChanged: root.edit.hsn = text
                }
                // The rate's names are longer than an HSN code.
                GstBox {
                    Layout.fillWidth: true
                    Layout.preferredWidth: (form.width - 10) * 0.6
                    edit: root.edit
                }
            }
            QuickAddCard {
                Layout.fillWidth: true
                Layout.topMargin: 8
                edit: root.edit
            }
            HeadingText {
                Layout.fillWidth: true
                Layout.topMargin: 14
                Layout.bottomMargin: 4
                text: root.edit.variantsHeading
            }
            Repeater {
                model: root.edit.variants
                // A card cannot reach this file's ids: its signals are connected here.
                onItemAdded: function (index, item) {
                    const card = item as VariantCard;
                    card.edited.connect((row, field, text) => root.edit.setRowText(row, field, text));
                    card.removeAsked.connect(row => root.edit.removeVariant(row));
                    card.scanAsked.connect(row => root.edit.scanBarcode(row));
                }

                VariantCard {
                    Layout.fillWidth: true
                    Layout.bottomMargin: 6
                }
            }
            PillButton {
                tonal: true
                text: "Add another variant"
                onClicked: root.edit.addVariant()
            }
        }
    }
    FloatingAction {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        iconName: "check"
        text: "Save"
        onClicked: root.edit.save()
    }
    PhotoViewer {
        id: photoView
    }
}
