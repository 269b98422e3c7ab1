// The frame of the administration screens: the bar with the way back, the title and the
// page's own actions, a thin running bar while the page works (it takes no input meanwhile),
// and a scrolling column of sections kept to a readable width.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    default property alias content: column.data
    property alias actions: actionRow.data
    property bool busy: false
    // How far the work has come, 0 to 1, when its size is known; the bar runs without end else.
    property real progress: -1
    // Room under the column for a floating button.
    property real bottomRoom: 24
    readonly property real bodyWidth: Math.min(720, root.width - 32)
    property alias flickable: flick
    // Above the scrolling column: a floating button, anchored to the page's corner.
    property alias floating: floatLayer.data

    background: Rectangle { color: Theme.page }
    StackView.onActivated: root.forceActiveFocus()

    header: PageBar {
        bodyWidth: root.bodyWidth + 16

        IconButton {
            iconName: "back"
            tip: "Back (Esc)"
            enabled: !root.busy
            onClicked: Shell.close()
        }
        HeadingText {
            Layout.fillWidth: true
            text: root.title
            maximumLineCount: 1
            font.pixelSize: Theme.barTitleSize
        }
        Row {
            id: actionRow
            spacing: 4
        }
    }

    ProgressBar {
        z: 2
        width: parent.width
        visible: root.busy
        indeterminate: root.progress < 0
        value: Math.max(0, root.progress)
    }
    Rectangle {
        z: 2
        // At the right edge of the column, just under the bar.
        x: (parent.width + root.bodyWidth) / 2 - width
        y: 10
        visible: root.busy && root.progress >= 0
        width: percent.implicitWidth + 20
        height: percent.implicitHeight + 8
        radius: height / 2
        color: Theme.card
        border.color: Theme.border

        CaptionText {
            id: percent
            anchors.centerIn: parent
            text: Math.round(root.progress * 100) + " % done"
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        enabled: !root.busy
        contentHeight: column.implicitHeight + 24 + root.bottomRoom
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: (flick.width - width) / 2
            y: 16
            width: root.bodyWidth
            spacing: 6
        }
    }

    Item {
        id: floatLayer
        anchors.fill: parent
        z: 3
    }
}
