// The stock list: product rows that open to their variant rows. A row reaches the list through
// `ListView.view as StockList` and reports taps by its signals. The list is one stop of the
// keyboard: the arrows move among the rows, Enter or Space opens or shuts a product, Ctrl+E edits it.
import QtQuick
import QtQuick.Controls

ListView {
    id: root

    // A row's width: the list's, less the scroll bar's while it shows and room for the ring.
    readonly property real rowWidth: root.width - (bar.visible ? bar.width : 0) - 10

    property bool canEdit: false

    signal toggled(int row)
    signal editAsked(int row)
    signal photoAsked(string source)

    activeFocusOnTab: count > 0
    keyNavigationEnabled: true
    boundsBehavior: Flickable.StopAtBounds
    spacing: 6
    Keys.onReturnPressed: root.toggled(root.currentIndex)
    Keys.onEnterPressed: root.toggled(root.currentIndex)
    Keys.onSpacePressed: root.toggled(root.currentIndex)

    ScrollBar.vertical: ScrollBar {
        id: bar
        policy: root.contentHeight > root.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }
}
