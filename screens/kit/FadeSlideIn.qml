// The entrance of list items and cards: after a wait of 45 ms per place (up to 12), the child
// fades in while rising 18 pixels into place.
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
        width: root.width
        height: root.height
        opacity: 0
        transform: Translate { id: shift; y: 18 }
    }

    SequentialAnimation {
        running: true

        PauseAnimation { duration: 45 * root.place }
        ParallelAnimation {
            NumberAnimation { target: holder; property: "opacity"; to: 1; duration: 420; easing.type: Easing.OutCubic }
            NumberAnimation { target: shift; property: "y"; to: 0; duration: 420; easing.type: Easing.OutCubic }
        }
    }
}
