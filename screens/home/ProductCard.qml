// A catalogue card: photo, name, stock line and price line. A grid makes one of these for every
// card on screen at once, so it is kept to a few plain items: the keyboard's focus ring and the
// press motion (the card shrinks while pressed) are one for the whole grid (see CatalogueGrid),
// not one per card.
import QtQuick
import Zelmar

Rectangle {
    id: root

    property string name: ""
    property string photo: ""
    property string stockLine: ""
    property bool lowStock: false
    property string priceLine: ""

    readonly property alias pressed: area.pressed

    signal tapped()

    radius: Theme.radius
    color: Theme.card
    // The photo's corner ring reaches past the card's edge.
    clip: true

    ProductImage {
        x: 6
        y: 6
        width: parent.width - 12
        height: parent.height - info.height - 30
        source: root.photo
        radius: Theme.smallRadius
    }
    Column {
        id: info
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        spacing: 2

        TitleText {
            width: info.width
            text: root.name
            maximumLineCount: 1
        }
        CaptionText {
            width: info.width
            text: root.stockLine
            font.pixelSize: Theme.captionSize
            color: root.lowStock ? Theme.warn : Theme.muted
        }
        MoneyText {
            width: info.width
            topPadding: 2
            text: root.priceLine
        }
    }
    // Over the photo: its rounded corners are painted in the card's colour up to this line.
    Rectangle {
        anchors.fill: parent
        radius: Theme.radius
        color: Theme.none
        border.color: Theme.border
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: root.tapped()
    }
}
