// A page that only shows a document: its title, the preview's actions and the pages.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    required property DocumentPreview preview

    background: Rectangle { color: Theme.page }

    header: PageBar {
        IconButton {
            iconName: "back"
            tip: "Back (Esc)"
            onClicked: Shell.close()
        }
        HeadingText {
            Layout.fillWidth: true
            text: root.title
            maximumLineCount: 1
            elide: Text.ElideRight
            font.pixelSize: Theme.barTitleSize
        }
        PreviewActions {
            preview: root.preview
        }
    }

    DocumentView {
        anchors.fill: parent
        focus: true
        preview: root.preview
    }
}
