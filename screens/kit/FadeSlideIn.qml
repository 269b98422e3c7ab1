// The entrance of list items and cards: after a wait of 45 ms per place (up to 12), the child
// fades in while rising 18 pixels into place. A grid makes one for every card on screen at
// once, so it is one holder and one animation: of a clock that starts below zero by the wait,
// which opacity and offset follow, eased.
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

        // Milliseconds into the entrance's motion; below zero while it waits. A plain value, not
        // bound to the place: a card that a new search moves to another place would fall back
        // to its wait and stay hidden, since the motion that brought it in has ended.
        property real clock: 0
        // 0 before the entrance, 1 once in place, eased out (cubic).
        readonly property real shown: holder.clock <= 0 ? 0 : 1 - Math.pow(1 - Math.min(1, holder.clock / 420), 3)

        y: 18 * (1 - holder.shown)
        width: root.width
        height: root.height
        opacity: holder.shown
    }

    NumberAnimation {
        running: true
        target: holder
        property: "clock"
        from: -45 * root.place
        to: 420
        duration: 420 + 45 * root.place
    }
}
