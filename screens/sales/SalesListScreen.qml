// "Sale Bills": the period chips, the search, the count and total of the bills shown, and the
// bills newest first; a row opens its bill.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    readonly property SalesListState list: listState

    background: Rectangle { color: Theme.page }
    title: "Sale Bills"

    Component.onCompleted: searchBox.field.forceActiveFocus()
    StackView.onActivated: searchBox.field.forceActiveFocus()

    SalesListState {
        id: listState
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
        width: Math.min(parent.width - 24, 900)
        spacing: 12

        DateRangeBar {
            Layout.fillWidth: true
            range: root.list.range
        }
        SearchField {
            id: searchBox
            Layout.fillWidth: true
            hint: "Bill no, name or mobile"
            onAccepted: bills.forceActiveFocus()
            onDownPressed: bills.forceActiveFocus()
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 6
            Layout.rightMargin: 6

            CaptionText {
                objectName: "count"
                Layout.fillWidth: true
                text: root.list.countText
                font.pixelSize: Theme.bodySize
            }
            MoneyText {
                objectName: "sum"
                text: root.list.totalText
                font.pixelSize: Theme.leadSize
            }
        }
        RowList {
            id: bills
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: root.list.rows
            onPicked: row => root.list.open(row)

            delegate: SaleRow {
                width: ListView.view.width
            }
        }
    }
    Empty {
        anchors.centerIn: parent
        visible: root.list.emptyText !== ""
        message: root.list.emptyText
    }
}
