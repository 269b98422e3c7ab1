// A product's photo as a square with rounded corners, cropped to fill; a hanger on the pale
// surface while there is none (or it does not decode). A tap runs `tapped`.
import QtQuick
import Zelmar

Item {
    id: root

    // An address from the photo cache, "" for no photo.
    property string source: ""
    property int size: 48
    // The colour around the square, to round its corners in.
    property color around: Theme.card
    property bool ringShown: false

    signal tapped()

    implicitWidth: root.size
    implicitHeight: root.size

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Theme.seedSoft
        visible: picture.status !== Image.Ready

        Icon {
            anchors.centerIn: parent
            name: "hanger"
            size: root.size / 2
            color: Theme.muted
        }
    }
    Image {
        id: picture
        anchors.fill: parent
        visible: root.source !== ""
        source: root.source
        sourceSize.width: root.size
        sourceSize.height: root.size
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        smooth: true
    }
    // The corners, painted over in the colour around the square.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -8
        radius: 16
        color: Theme.none
        border.width: 8
        border.color: root.around
    }
    FocusRing {
        radius: 8 + Theme.ringWidth
        shown: root.ringShown
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
