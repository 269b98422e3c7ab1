// The bar over a back-office page: back (Escape) and the page's title, within the content's width.
import QtQuick
import QtQuick.Layouts
import Zelmar

PageBar {
    id: root

    property string title: ""

    signal backAsked()

    IconButton {
        iconName: "back"
        tip: "Back (Esc)"
        onClicked: root.backAsked()
    }
    HeadingText {
        Layout.fillWidth: true
        text: root.title
        maximumLineCount: 1
        elide: Text.ElideRight
        font.pixelSize: Theme.barTitleSize
    }
}
