// The four summary tiles: the sale with its bill count, the net profit (green or red), the GST
// payable (orange) and the expenses; four in a row on a wide window, else two.
import QtQuick
import QtQuick.Layouts
import Zelmar

GridLayout {
    id: root

    required property ReportsState reports

    columnSpacing: Theme.gap
    rowSpacing: Theme.gap

    Tile {
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        caption: root.reports.saleCaption
        value: root.reports.saleValue
    }
    Tile {
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        caption: "Net profit (estimate)"
        value: root.reports.profitValue
        valueColor: root.reports.profitNegative ? Theme.danger : Theme.seedDark
    }
    Tile {
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        caption: "GST payable (approx.)"
        value: root.reports.gstValue
        valueColor: Theme.warn
    }
    Tile {
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        caption: "Expenses"
        value: root.reports.expensesValue
    }
}
