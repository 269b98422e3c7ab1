// The title bar of a form page: a back arrow (Escape does the same through the shell), then
// the page's title.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zelmar

ToolBar {
    id: root

    property string title: ""

    signal back()

    implicitHeight: 56
    background: Rectangle { color: Theme.page }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 16

        ToolButton {
            id: backButton
            Accessible.name: "Back"
            contentItem: Item { Icon { anchors.centerIn: parent; name: "back"; size: 22 } }
            Keys.onReturnPressed: root.back()
            Keys.onEnterPressed: root.back()
            onClicked: root.back()

            Rectangle {
                anchors.fill: parent
                anchors.margins: 4
                visible: backButton.visualFocus
                radius: width / 2
                color: Theme.none
                border.width: 2
                border.color: Theme.seed
            }
        }
        Text {
            Layout.fillWidth: true
            text: root.title
            elide: Text.ElideRight
            font.family: Theme.font
            font.pixelSize: Theme.titleSize
            font.weight: Font.DemiBold
            color: Theme.text
        }
    }
}
