// The page of a menu entry whose screen is still to come: its title and a way back, under the
// same bar as every page.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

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
            font.pixelSize: Theme.barTitleSize
        }
    }

    Empty {
        anchors.centerIn: parent
        message: "This screen is on its way."
    }
}
