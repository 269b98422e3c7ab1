// The return dialog's lines; a row reaches the list through `ListView.view as ReturnList`. One
// stop of the keyboard: Up and Down move among the lines, + and - (or Right and Left) change the
// pieces of the current one, digits type the number and Backspace takes the last digit off.
import QtQuick
import QtQuick.Controls

ListView {
    id: root

    // A row's width: the list's, less the scroll bar's while it shows and room for the ring.
    readonly property real rowWidth: root.width - (bar.visible ? bar.width : 0) - 10

    signal raised(int row)
    signal lowered(int row)
    signal typed(int row, int digit)
    signal erased(int row)
    // The keyboard went to another line: a number typed there starts afresh.
    signal moved()

    objectName: "returnLines"
    activeFocusOnTab: count > 0
    keyNavigationEnabled: true
    boundsBehavior: Flickable.StopAtBounds
    spacing: 6
    topMargin: 4
    bottomMargin: 4
    leftMargin: 4
    onCurrentIndexChanged: root.moved()
    Keys.onPressed: event => {
        if ([Qt.Key_Plus, Qt.Key_Right, Qt.Key_Equal].includes(event.key)) {
            root.raised(root.currentIndex);
            event.accepted = true;
        } else if ([Qt.Key_Minus, Qt.Key_Left].includes(event.key)) {
            root.lowered(root.currentIndex);
            event.accepted = true;
        } else if (event.key >= Qt.Key_0 && event.key <= Qt.Key_9) {
            root.typed(root.currentIndex, event.key - Qt.Key_0);
            event.accepted = true;
        } else if (event.key === Qt.Key_Backspace) {
            root.erased(root.currentIndex);
            event.accepted = true;
        }
    }

    ScrollBar.vertical: ScrollBar {
        id: bar
        policy: root.contentHeight > root.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }
}
