// The page of a menu entry whose screen is still to come: its title and a way back.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

Page {
    id: root

    background: Rectangle { color: Theme.page }

    header: ToolBar {
        background: Rectangle { color: Theme.page }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 16

            ToolButton {
                contentItem: Icon { name: "back"; size: 22 }
                onClicked: Shell.close()
            }
            Text {
                Layout.fillWidth: true
                text: root.title
                elide: Text.ElideRight
                font.family: Theme.font
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: Theme.text
            }
        }
    }

    Empty {
        anchors.centerIn: parent
        message: "This screen is on its way."
    }
}
