// "Quick add sizes and colors": sizes and colours as lists, the rates and stock each new row
// starts with, and "Create variants", which adds a row for each pair not there yet.
import QtQuick
import QtQuick.Layouts
import Zelmar

Card {
    id: root

    required property ProductEditState edit
    // Three fields side by side on a wide form, one under the other on a phone.
    readonly property bool roomy: root.width >= 520

    implicitHeight: column.implicitHeight + 28

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 2

        TitleText {
            Layout.fillWidth: true
            text: "Quick add sizes and colors"
        }
        Field {
            Layout.fillWidth: true
            label: "Sizes (comma separated: S, M, L, XL)"
            text: root.edit.sizes
            onTextChanged: root.edit.sizes = text
        }
        Field {
            Layout.fillWidth: true
            label: "Colors (comma separated: Red, Blue)"
            text: root.edit.colors
            onTextChanged: root.edit.colors = text
        }
        GridLayout {
            Layout.fillWidth: true
            columns: root.roomy ? 3 : 2
            columnSpacing: 10
            rowSpacing: 0

            Field {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "Purchase rate"
                number: true
                text: root.edit.purchaseRate
                onTextChanged: root.edit.purchaseRate = text
            }
            Field {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "Sale rate / MRP"
                number: true
                text: root.edit.saleRate
                onTextChanged: root.edit.saleRate = text
            }
            Field {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "Stock of each"
                number: true
                text: root.edit.stockEach
                onTextChanged: root.edit.stockEach = text
            }
        }
        PillButton {
            Layout.topMargin: 6
            text: "Create variants"
            onClicked: root.edit.createVariants()
        }
    }
}
