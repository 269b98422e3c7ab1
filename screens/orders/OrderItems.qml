// An order's items, one row each: name, size and colour at the left, quantity and price at the
// right.
import QtQuick
import QtQuick.Layouts
import Zelmar

ColumnLayout {
    id: root

    property var names: []
    property var amounts: []

    spacing: 4

    Repeater {
        model: root.names ? root.names.length : 0
        // A row cannot reach this file's ids: its texts are handed over here.
        onItemAdded: function (index, item) {
            const row = item as OrderItemRow;
            row.name = root.names[index];
            row.amount = root.amounts[index];
        }

        OrderItemRow {
            Layout.fillWidth: true
        }
    }
}
