// A list of menu entries (a model with `key` roles) whose rows report the picked key. A row
// reaches the list through `ListView.view as EntryList`, since a delegate cannot reach the
// ids of the file around it. The list is one stop of the keyboard: the arrows move among its
// rows (KeyDelegates that mark themselves as `keyCurrent`), Enter or Space opens the row.
import QtQuick
import QtQuick.Controls
import Zelmar

ListView {
    id: root

    // A row's width: the list's, less the scroll bar's while it shows, so that the bar never
    // covers a row's badge or its focus ring.
    readonly property real rowWidth: root.width - (bar.visible ? bar.width : 0)

    signal picked(string key)

    function openCurrent() {
        const row = root.currentItem as KeyDelegate;
        if (row)
            row.clicked();
    }

    activeFocusOnTab: true
    keyNavigationEnabled: true
    keyNavigationWraps: true
    boundsBehavior: Flickable.StopAtBounds
    Keys.onReturnPressed: root.openCurrent()
    Keys.onEnterPressed: root.openCurrent()
    Keys.onSpacePressed: root.openCurrent()

    // The list shows that it scrolls: a bar while it is longer than its place, and a fade at
    // the edge where more rows wait.
    ScrollBar.vertical: ScrollBar {
        id: bar
        policy: root.contentHeight > root.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }
    Rectangle {
        parent: root
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 28
        visible: !root.atYEnd
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.none }
            GradientStop { position: 1; color: Theme.card }
        }
    }
}
