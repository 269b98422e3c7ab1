// A list of rows that report their taps by row number; one stop of the keyboard, where the arrows
// move the current row and Enter or Space opens it. A row reaches the list through
// `ListView.view as RowList`, since a delegate cannot reach the ids of the file around it.
import QtQuick
import QtQuick.Controls

ListView {
    id: root

    signal picked(int row)

    activeFocusOnTab: count > 0
    keyNavigationEnabled: true
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    spacing: 8
    Keys.onReturnPressed: root.picked(root.currentIndex)
    Keys.onEnterPressed: root.picked(root.currentIndex)
    Keys.onSpacePressed: root.picked(root.currentIndex)

    ScrollBar.vertical: ScrollBar {
        policy: root.contentHeight > root.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    }
}
