// A product's photo filling its parent, cropped; a pale green hanger while there is none.
import QtQuick
import Zelmar

Item {
    id: root

    // An address from the photo cache, "" for no photo.
    property string source: ""
    // Rounded corners, painted over in the colour around the picture.
    property real radius: 0
    property color around: Theme.card

    Rectangle {
        anchors.fill: parent
        color: Theme.seedSoft
        visible: picture.status !== Image.Ready

        Icon {
            anchors.centerIn: parent
            name: "hanger"
            size: 44
            color: Theme.muted
            opacity: 0.7
        }
    }
    Image {
        id: picture
        anchors.fill: parent
        visible: root.source !== ""
        source: root.source
        sourceSize.width: Math.ceil(root.width)
        sourceSize.height: Math.ceil(root.height)
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        smooth: true
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: -root.radius
        visible: root.radius > 0
        radius: root.radius * 2
        color: Theme.none
        border.width: root.radius
        border.color: root.around
    }
}
