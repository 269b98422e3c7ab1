// The list of held bills: Enter, Space or a tap brings one back, Delete or its bin asks to
// discard it. A row reaches the list through `ListView.view as HeldList`.
import QtQuick
import Zelmar

RowList {
    id: root

    signal discardAsked(int row)

    // Room for the focus ring around the current row.
    topMargin: 4
    bottomMargin: 4
    leftMargin: 4
    rightMargin: 4

    Keys.onDeletePressed: root.discardAsked(root.currentIndex)
}
