// "Select item": every variant with its product, searched as one types; a row (tap, or Enter on
// the list or in the search field for the current row) closes the picker with that variant.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    readonly property VariantPickerState picker: pickerState

    background: Rectangle { color: Theme.page }
    title: "Select item"

    StackView.onActivated: searchBox.field.forceActiveFocus()
    Component.onCompleted: searchBox.field.forceActiveFocus()

    VariantPickerState {
        id: pickerState
        search: searchBox.text
    }

    header: PageBar {
        bodyWidth: column.width + 24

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
    }

    ColumnLayout {
        id: column
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 12
        width: Math.min(parent.width - 24, 760)
        spacing: 12

        SearchField {
            id: searchBox
            Layout.fillWidth: true
            hint: "Name, size, color or barcode"
            onAccepted: root.picker.pick(list.currentIndex)
            onDownPressed: list.forceActiveFocus()
        }
        RowList {
            id: list
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: root.picker.rows
            onPicked: row => root.picker.pick(row)

            delegate: VariantRow {
                width: ListView.view.width
            }
        }
    }
    Empty {
        anchors.centerIn: parent
        visible: root.picker.emptyText !== ""
        message: root.picker.emptyText
    }
}
