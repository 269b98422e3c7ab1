// The floating dark toast: each new message replaces the one showing and stays 4 seconds.
import QtQuick
import Zelmar

Rectangle {
    id: root

    property bool showing: false
    property real maxWidth: 560
    // Where the toast rests while it shows; the window places it.
    property real rise: showing ? 28 : 8

    function show() {
        showing = true;
        hideTimer.restart();
    }

    width: Math.min(label.implicitWidth + 44, maxWidth)
    height: label.implicitHeight + 26
    radius: 14
    color: Theme.toast
    opacity: showing ? 1 : 0
    visible: opacity > 0
    z: 1000

    Behavior on opacity { NumberAnimation { duration: 180 } }
    Behavior on rise { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }

    Text {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.maxWidth - 44)
        text: Shell.toastText
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        font.family: Theme.font
        font.pixelSize: Theme.labelSize
        color: Theme.textOnSeed
    }
    Timer {
        id: hideTimer
        interval: 4000
        onTriggered: root.showing = false
    }
    Connections {
        target: Shell
        function onToastChanged() { root.show(); }
    }
}
