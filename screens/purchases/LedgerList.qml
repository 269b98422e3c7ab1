// The back office's lists of records: one stop of the keyboard, the arrows move along the rows,
// Enter opens the row, Delete asks to delete it. Rows reach the list through
// `ListView.view as LedgerList`, since a delegate cannot reach the ids around it.
import QtQuick
import QtQuick.Controls

ListView {
    id: root

    // The rows' icon ("" for none) and whether each row has its own delete button.
    property string iconName: ""
    property bool removable: false
    readonly property real rowWidth: root.width - (bar.visible ? bar.width : 0)

    signal tapped(int row)
    signal held(int row)
    signal removeAsked(int row)

    activeFocusOnTab: count > 0
    keyNavigationEnabled: true
    boundsBehavior: Flickable.StopAtBounds
    spacing: 8
    clip: true
    // A list that was empty, or was loaded again, starts the keyboard on its first row.
    onCountChanged: if (currentIndex < 0 && count > 0) currentIndex = 0
    onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
    Keys.onReturnPressed: root.tapped(root.currentIndex)
    Keys.onEnterPressed: root.tapped(root.currentIndex)
    Keys.onSpacePressed: root.tapped(root.currentIndex)
    Keys.onDeletePressed: root.removeAsked(root.currentIndex)

    ScrollBar.vertical: ScrollBar {
        id: bar
        policy: root.contentHeight > root.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }
}
