// A product photo at nearly the window's size over a dark scrim; a tap, Enter, Space or Escape
// closes it.
import QtQuick
import QtQuick.Controls
import Zelmar

Popup {
    id: root

    property string source: ""

    function show(photo) {
        root.source = photo;
        root.open();
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent ? parent.width * 0.9 : 0
    height: parent ? parent.height * 0.9 : 0
    modal: true
    focus: true
    Overlay.modal: Rectangle { color: Theme.photoScrim }
    background: null

    Image {
        anchors.fill: parent
        source: root.source
        fillMode: Image.PreserveAspectFit
        asynchronous: true
    }
    MouseArea {
        anchors.fill: parent
        focus: true
        onClicked: root.close()
        Keys.onReturnPressed: root.close()
        Keys.onEnterPressed: root.close()
        Keys.onSpacePressed: root.close()
    }
}
