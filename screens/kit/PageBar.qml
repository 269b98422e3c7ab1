// The bar over every page: the page's own colour with a hairline below, and its row of
// controls kept within the width of the page's content, so that on a wide counter monitor the
// actions sit beside what they act on instead of at the window's far corners.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

ToolBar {
    id: root

    default property alias content: row.data
    // The width of the content column under the bar; the whole bar when the page has none.
    property real bodyWidth: width

    implicitHeight: 60
    background: Rectangle {
        color: Theme.page

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.border
        }
    }

    RowLayout {
        id: row
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: Math.min(root.width, root.bodyWidth) - 16
        spacing: 4
    }
}
