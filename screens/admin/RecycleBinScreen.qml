// "Recycle Bin": deleted things for 30 days, each with "Restore" and "Delete forever", and
// "Empty the bin" in the title bar while there is anything in it.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    readonly property real bodyWidth: Math.min(860, root.width - 32)

    title: "Recycle Bin"
    background: Rectangle { color: Theme.page }
    StackView.onActivated: root.forceActiveFocus()

    RecycleBinState {
        id: bin
    }

    header: PageBar {
        bodyWidth: root.bodyWidth + 16

        IconButton {
            iconName: "back"
            tip: "Back (Esc)"
            onClicked: Shell.close()
        }
        HeadingText {
            Layout.fillWidth: true
            text: root.title
            maximumLineCount: 1
            font.pixelSize: Theme.barTitleSize
        }
        PillButton {
            visible: !bin.empty
            tonal: true
            text: "Empty the bin"
            onClicked: bin.askEmpty()
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: !bin.loaded
        visible: running
    }
    Empty {
        anchors.centerIn: parent
        visible: bin.loaded && bin.empty
        message: "The recycle bin is empty. Deleted things stay here for 30 days."
    }
    ListView {
        id: list
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 8
        width: root.bodyWidth
        visible: bin.loaded && !bin.empty
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: bin.rows
        ScrollBar.vertical: ScrollBar {}
        header: CaptionText {
            width: ListView.view ? ListView.view.width : 0
            topPadding: 8
            bottomPadding: 8
            leftPadding: 12
            text: "Deleted things stay here for 30 days, then they are removed."
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
        }
        delegate: BinRow {
            onRestoreAsked: row => bin.askRestore(row)
            onDeleteAsked: row => bin.askDelete(row)
        }
    }
}
