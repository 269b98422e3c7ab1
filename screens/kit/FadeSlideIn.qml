// The entrance of list items and cards: after a wait of 45 ms per place (up to 12), the child
// fades in while rising 18 pixels into place. A grid makes one for every card on screen at
// once, so it is one holder and one animation of a single value that both follow.
import QtQuick

Item {
    id: root

    property int index: 0
    default property alias content: holder.data
    readonly property int place: Math.max(0, Math.min(12, index))

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder

        // 0 before the entrance, 1 once in place, eased.
        property real shown: 0

        y: 18 * (1 - holder.shown)
        width: root.width
        height: root.height
        opacity: holder.shown
    }

    SequentialAnimation {
        running: true

        PauseAnimation { duration: 45 * root.place }
        NumberAnimation { target: holder; property: "shown"; to: 1; duration: 420; easing.type: Easing.OutCubic }
    }
}
