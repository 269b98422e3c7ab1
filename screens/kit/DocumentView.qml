// The body of the print-and-preview facility: the document's pages one under the other, as wide
// as the view allows (never more than twice their printed size), with the building and error
// views. Ctrl+P prints and Ctrl+Shift+S saves; arrows and Page keys scroll.
import QtQuick
import QtQuick.Controls
import Zelmar

FocusScope {
    id: root

    required property DocumentPreview preview
    readonly property bool ready: root.preview.status === DocumentPreview.Ready

    Shortcut {
        sequence: "Ctrl+P"
        enabled: root.ready && !root.preview.busy
        onActivated: root.preview.print()
    }
    Shortcut {
        sequence: "Ctrl+Shift+S"
        enabled: root.ready && !root.preview.busy
        onActivated: root.preview.saveAs()
    }

    ListView {
        id: pages

        anchors.fill: parent
        visible: root.ready
        focus: true
        clip: true
        spacing: 16
        topMargin: 16
        bottomMargin: 16
        model: root.preview.pages
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Keys.onUpPressed: pages.flick(0, 900)
        Keys.onDownPressed: pages.flick(0, -900)
        Keys.onPressed: event => {
            if (event.key === Qt.Key_PageDown) {
                pages.contentY = Math.min(pages.contentY + pages.height * 0.9, Math.max(pages.originY - pages.topMargin, pages.contentHeight + pages.originY + pages.bottomMargin - pages.height));
                event.accepted = true;
            } else if (event.key === Qt.Key_PageUp) {
                pages.contentY = Math.max(pages.contentY - pages.height * 0.9, pages.originY - pages.topMargin);
                event.accepted = true;
            }
        }

        delegate: Item {
            id: sheet

            required property string source
            required property real pointWidth
            required property real pointHeight

            width: ListView.view.width
            height: paper.height

            Rectangle {
                id: paper

                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(sheet.width - 32, sheet.pointWidth * 2)
                height: width * sheet.pointHeight / sheet.pointWidth
                color: Theme.card
                border.color: Theme.border

                Image {
                    anchors.fill: parent
                    anchors.margins: 1
                    asynchronous: true
                    cache: false
                    source: sheet.source
                    // Drawn at the screen's own pixel size, so it stays sharp on any monitor.
                    sourceSize.width: Math.round(width * Screen.devicePixelRatio)
                }
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: root.preview.status === DocumentPreview.Building
        visible: running
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 10
        visible: root.preview.status === DocumentPreview.Failed

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "bill"
            size: 44
            color: Theme.danger
        }
        TitleText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "The document could not be made"
        }
        BodyText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.muted
            text: root.preview.errorText
        }
    }
}
