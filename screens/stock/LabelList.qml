// The label screen's list of variants; a row reaches it through `ListView.view as LabelList` to
// report its plus and minus. One stop of the keyboard: the arrows move among the rows, + and -
// (or Right and Left) change the copies of the current one.
import QtQuick
import QtQuick.Controls

ListView {
    id: root

    // A row's width: the list's, less the scroll bar's while it shows and room for the ring.
    readonly property real rowWidth: root.width - (bar.visible ? bar.width : 0) - 10

    signal raised(int row)
    signal lowered(int row)

    activeFocusOnTab: count > 0
    keyNavigationEnabled: true
    boundsBehavior: Flickable.StopAtBounds
    spacing: 6
    Keys.onPressed: event => {
        if ([Qt.Key_Plus, Qt.Key_Right, Qt.Key_Equal].includes(event.key)) {
            root.raised(root.currentIndex);
            event.accepted = true;
        } else if ([Qt.Key_Minus, Qt.Key_Left].includes(event.key)) {
            root.lowered(root.currentIndex);
            event.accepted = true;
        }
    }

    ScrollBar.vertical: ScrollBar {
        id: bar
        policy: root.contentHeight > root.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }
}
