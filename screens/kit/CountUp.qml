// A figure that runs from 0 up to its value in 900 ms, as money or as a whole number.
import QtQuick
import Zelmar

Text {
    id: root

    property real value: 0
    property bool money: false
    property real shown: 0

    text: money ? Texts.money(shown) : Texts.whole(shown)
    font.family: Theme.font

    Component.onCompleted: run.restart()
    onValueChanged: run.restart()

    NumberAnimation {
        id: run
        target: root
        property: "shown"
        from: 0
        to: root.value
        duration: 900
        easing.type: Easing.OutCubic
    }
}
